/* Stands in for libjack.so.0 in front of a program that loads JACK by that
   name (the framework's audio devices do, with dlopen), so that the
   RealtimeSanitizer built into the program watches everything the program's
   JACK process callback does: the callback is run between
   __rtsan_realtime_enter and __rtsan_realtime_exit. Every other function the
   framework looks up is JACK's own, found in the real library when it is
   looked up (an indirect function), so it is called as it comes. */

#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef uint32_t jack_nframes_t;
typedef int (*JackProcessCallback) (jack_nframes_t, void*);

void __rtsan_realtime_enter (void);
void __rtsan_realtime_exit (void);

static void* realJack (void)
{
    static void* handle;
    if (handle == 0)
        handle = dlopen (REAL_LIBJACK, RTLD_NOW | RTLD_LOCAL);
    return handle;
}

/* One client's callback: the app has one. */
static JackProcessCallback callback;
static void* callbackArgument;
static unsigned long callbacks;

/* Made once, in the first callback's real-time section, to prove that the
   sanitizer watches it. */
__attribute__ ((noinline)) void allocateInTheRealtimeSection (void)
{
    void* volatile escaped = malloc (16);
    free (escaped);
}

static int callbackInRealtimeSection (jack_nframes_t frames, void* unused)
{
    (void) unused;
    __rtsan_realtime_enter();
    if (++callbacks == 1)
        allocateInTheRealtimeSection();
    const int result = callback (frames, callbackArgument);
    __rtsan_realtime_exit();
    return result;
}

int jack_set_process_callback (void* client, JackProcessCallback function, void* argument)
{
    int (*real) (void*, JackProcessCallback, void*) = (int (*) (void*, JackProcessCallback, void*)) dlsym (realJack(), "jack_set_process_callback");
    callback = function;
    callbackArgument = argument;
    return real (client, callbackInRealtimeSection, 0);
}

/* How many callbacks the reports came from, said as the program ends. */
__attribute__ ((destructor)) static void sayHowManyCallbacks (void)
{
    if (callback != 0)
        fprintf (stderr, "JACK process callbacks: %lu\n", callbacks);
}

#define JACKS_OWN(name) \
    static void* find_##name (void) { return dlsym (realJack(), #name); } \
    void name (void) __attribute__ ((ifunc ("find_" #name)));

/* What else the framework's JACK device looks up. */
JACKS_OWN (jack_client_open)
JACKS_OWN (jack_client_close)
JACKS_OWN (jack_activate)
JACKS_OWN (jack_deactivate)
JACKS_OWN (jack_get_buffer_size)
JACKS_OWN (jack_get_sample_rate)
JACKS_OWN (jack_on_shutdown)
JACKS_OWN (jack_on_info_shutdown)
JACKS_OWN (jack_port_get_buffer)
JACKS_OWN (jack_port_get_total_latency)
JACKS_OWN (jack_port_register)
JACKS_OWN (jack_set_error_function)
JACKS_OWN (jack_get_ports)
JACKS_OWN (jack_connect)
JACKS_OWN (jack_port_name)
JACKS_OWN (jack_set_port_connect_callback)
JACKS_OWN (jack_port_by_id)
JACKS_OWN (jack_port_connected)
JACKS_OWN (jack_port_connected_to)
JACKS_OWN (jack_set_xrun_callback)
JACKS_OWN (jack_port_flags)
JACKS_OWN (jack_port_by_name)
JACKS_OWN (jack_free)
