/*
 * Runs the message loop on a low-priority thread until an editor's event loop stops that thread
 * and dispatches from its caller instead, then restarts it on destruction.
 */
#include "Lv2MessageThread.h"

namespace juce
{
    // The framework's own dispatch of one message, on Linux.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

Lv2MessageThread::Lv2MessageThread() : juce::Thread ("Gravelhound LV2 message thread")
{
    start();
}

Lv2MessageThread::~Lv2MessageThread()
{
    juce::MessageManager::getInstance()->stopDispatchLoop();
    stop();
}

void Lv2MessageThread::start()
{
    startThread (Priority::low);
    // Not before the thread is the message thread.
    started.wait (10000);
}

void Lv2MessageThread::stop()
{
    signalThreadShouldExit();
    // A negative timeout waits for as long as the thread needs to end, so two threads never
    // dispatch at once.
    stopThread (-1);
}

void Lv2MessageThread::run()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    started.signal();

    // Dispatching returns at once when nothing waits, so the exit flag is checked about every
    // millisecond.
    while (! threadShouldExit())
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

Lv2EditorEventLoop::Lv2EditorEventLoop()
{
    thread->stop();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
}

Lv2EditorEventLoop::~Lv2EditorEventLoop()
{
    thread->start();
}

void Lv2EditorEventLoop::dispatch()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}
}
