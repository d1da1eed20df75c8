// What only the Windows module shows a host: its exports and imports, its
// version resource and manifest as Windows reads them, and its editor in a
// real window.

#include <windows.h>

#include <cctype>
#include <set>
#include <string>

#include "pluginterfaces/gui/iplugview.h"

#include "HostedInstance.h"
#include "ServeUntil.h"
#include "Win32HostWindow.h"

using namespace moduleHost;
using namespace win32Host;

namespace
{
    // The loaded image's headers and the directories they point to.
    class LoadedImage
    {
    public:
        // Windows' module handle is the address the image is mapped at, so offsets from the
        // headers can be added to it directly. The pointer is borrowed and is good only while the
        // module stays loaded.
        explicit LoadedImage (void* handle) : base (static_cast<const char*> (handle)) {}

        // The DOS header at the very start holds, in e_lfanew, the offset of the NT headers. The
        // 64-bit layout is assumed here, not checked.
        const IMAGE_NT_HEADERS64& headers() const
        {
            const auto& dos = *reinterpret_cast<const IMAGE_DOS_HEADER*> (base);
            return *reinterpret_cast<const IMAGE_NT_HEADERS64*> (base + dos.e_lfanew);
        }

        // Addresses inside a loaded image are relative to its base, so this is a plain addition,
        // with no translation through the section table as reading the file from disk would need.
        // T is taken on trust and no bounds are checked.
        template <typename T>
        const T* at (DWORD relativeAddress) const   { return reinterpret_cast<const T*> (base + relativeAddress); }

        // An absent directory has a VirtualAddress of 0, which at() would turn into the DOS
        // header, so callers check for that before following it.
        const IMAGE_DATA_DIRECTORY& directory (int index) const
        {
            return headers().OptionalHeader.DataDirectory[index];
        }

    private:
        const char* base;
    };

    std::string lowerCase (std::string text)
    {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // above 127 can be.
        for (auto& c : text)
            c = (char) std::tolower ((unsigned char) c);
        return text;
    }

    // Reads up to the terminating zero. A character outside ASCII becomes a question mark, so it
    // shows up as a mismatch in a comparison instead of being cut to some other letter.
    std::string narrowed (const wchar_t* text)
    {
        std::string result;
        for (; *text != 0; ++text)
            result += *text < 128 ? (char) *text : '?';
        return result;
    }

    // A value of the version resource, through the API Windows' own file
    // properties use.
    class VersionResource
    {
    public:
        explicit VersionResource (const std::string& path)
        {
            DWORD ignored = 0;
            // The size is 0 when the file has no version information or can't be read. Either that
            // or a failed read leaves bytes empty, which is what isPresent() reports.
            bytes.resize (GetFileVersionInfoSizeA (path.c_str(), &ignored));
            if (bytes.empty() || ! GetFileVersionInfoA (path.c_str(), 0, (DWORD) bytes.size(), bytes.data()))
                bytes.clear();
        }

        bool isPresent() const   { return ! bytes.empty(); }

        template <typename T>
        const T* value (const wchar_t* key, UINT& size)
        {
            // The result points into bytes, so it lives no longer than this object. Windows counts
            // size in characters for a string value and in bytes for the others.
            void* found = nullptr;
            size = 0;
            return VerQueryValueW (bytes.data(), key, &found, &size) ? static_cast<const T*> (found) : nullptr;
        }

        std::string text (const std::wstring& name)
        {
            UINT size = 0;
            // The folder's name is the language and code page in hexadecimal: 0409 is US English
            // and 04E4 is 4 * 256 + 228 = 1252, the same pair the version test expects of the
            // translation entry.
            const auto key = L"\\StringFileInfo\\040904E4\\" + name;
            const auto* found = value<wchar_t> (key.c_str(), size);
            return found != nullptr ? narrowed (found) : "(missing)";
        }

    private:
        std::vector<char> bytes;
    };
}

TEST_F (BuiltModule, IsA64BitDllExportingExactlyTheWindowsEntryPoints)
{
    const LoadedImage image (module.platformHandle());
    EXPECT_EQ (image.headers().FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE (image.headers().FileHeader.Characteristics & IMAGE_FILE_DLL);

    const auto& directory = image.directory (IMAGE_DIRECTORY_ENTRY_EXPORT);
    ASSERT_NE (directory.VirtualAddress, 0u);
    const auto& exports = *image.at<IMAGE_EXPORT_DIRECTORY> (directory.VirtualAddress);

    EXPECT_STREQ (image.at<char> (exports.Name), "Gravelhound.vst3");
    // This count includes functions exported by ordinal alone, which the list of names below would
    // not reveal.
    EXPECT_EQ (exports.NumberOfFunctions, 3u);

    std::set<std::string> names;
    // A table of relative addresses, each leading to one name, so every entry goes through at()
    // again.
    const auto* nameAddresses = image.at<DWORD> (exports.AddressOfNames);
    for (DWORD i = 0; i < exports.NumberOfNames; ++i)
        names.insert (image.at<char> (nameAddresses[i]));
    EXPECT_EQ (names, (std::set<std::string> { "GetPluginFactory", "InitDll", "ExitDll" }));

    // The Linux entry points have no place here.
    for (auto* name : { "ModuleEntry", "ModuleExit" })
        EXPECT_EQ (module.findExport (name), nullptr) << name;

    // InitDll and ExitDll agree and have nothing else to do.
    using EntryFunction = bool (*)();
    EXPECT_TRUE (reinterpret_cast<EntryFunction> (module.findExport ("InitDll"))());
    EXPECT_TRUE (reinterpret_cast<EntryFunction> (module.findExport ("ExitDll"))());
}

TEST_F (BuiltModule, BringsItsOwnRuntimeAndImportsOnlyWindows)
{
    const LoadedImage image (module.platformHandle());
    const auto& directory = image.directory (IMAGE_DIRECTORY_ENTRY_IMPORT);
    ASSERT_NE (directory.VirtualAddress, 0u);

    std::set<std::string> imported;
    // The import table carries no count: a descriptor whose fields are zero ends it.
    for (auto* entry = image.at<IMAGE_IMPORT_DESCRIPTOR> (directory.VirtualAddress); entry->Name != 0; ++entry)
        imported.insert (lowerCase (image.at<char> (entry->Name)));

    // Every DLL it needs comes with Windows: the C runtime is the system's
    // msvcrt, and mingw's C++, gcc and thread runtimes are linked in.
    for (const auto& name : imported)
    {
        SCOPED_TRACE (name);
        EXPECT_EQ (name.find ("libstdc++"), std::string::npos);
        EXPECT_EQ (name.find ("libgcc"), std::string::npos);
        EXPECT_EQ (name.find ("winpthread"), std::string::npos);
    }
    // Import names are stored in whatever case the linker was given, hence the lower-casing before
    // these lookups.
    EXPECT_TRUE (imported.count ("kernel32.dll"));
    EXPECT_TRUE (imported.count ("user32.dll"));
}

TEST_F (BuiltModule, VersionResourceNamesTheProductAndItsMaker)
{
    VersionResource resource (module.binaryPath());
    ASSERT_TRUE (resource.isPresent());

    UINT size = 0;
    // The single backslash asks for the root block, the language-independent numbers, as against
    // the strings read through text().
    const auto* fixed = resource.value<VS_FIXEDFILEINFO> (L"\\", size);
    ASSERT_NE (fixed, nullptr);
    EXPECT_EQ (fixed->dwSignature, 0xFEEF04BDu);
    // 1.0.0.0 as the file's version; the framework leaves the fixed product
    // version at 0.0.0.0.
    EXPECT_EQ (fixed->dwFileVersionMS, 0x00010000u);
    // Each half packs two 16-bit numbers, the higher first: 0x00010000 above is 1 and 0, and this
    // one holds the last two.
    EXPECT_EQ (fixed->dwFileVersionLS, 0u);
    EXPECT_EQ (fixed->dwProductVersionMS, 0u);
    EXPECT_EQ (fixed->dwProductVersionLS, 0u);

    // One translation: US English, code page 1252.
    const auto* translation = resource.value<WORD> (L"\\VarFileInfo\\Translation", size);
    ASSERT_NE (translation, nullptr);
    // One language and code page pair is 4 bytes; a second translation would make it 8.
    ASSERT_EQ (size, 2 * sizeof (WORD));
    EXPECT_EQ (translation[0], 0x0409);
    EXPECT_EQ (translation[1], 1252);

    EXPECT_EQ (resource.text (L"CompanyName"), "Pellworth");
    EXPECT_EQ (resource.text (L"FileDescription"), "Gravelhound");
    EXPECT_EQ (resource.text (L"FileVersion"), "1.0.0");
    EXPECT_EQ (resource.text (L"ProductName"), "Gravelhound");
    EXPECT_EQ (resource.text (L"ProductVersion"), "1.0.0");
}

TEST_F (BuiltModule, ManifestAsksForTheInvokersRightsAndCommonControls6)
{
    auto* handle = static_cast<HMODULE> (module.platformHandle());

    // A DLL's manifest is its RT_MANIFEST resource 2, and there is one.
    int manifests = 0;
    // The lambda captures nothing, so that it converts to the plain function pointer Windows
    // wants; the counter's address travels through the last argument instead. Returning TRUE keeps
    // the enumeration going, so a second manifest would be counted.
    EnumResourceNamesW (handle, RT_MANIFEST,
                        [] (HMODULE, LPCWSTR, LPWSTR, LONG_PTR count) -> BOOL { ++*reinterpret_cast<int*> (count); return TRUE; },
                        reinterpret_cast<LONG_PTR> (&manifests));
    EXPECT_EQ (manifests, 1);

    auto* found = FindResourceW (handle, MAKEINTRESOURCEW (2), RT_MANIFEST);
    ASSERT_NE (found, nullptr);
    // The text lies in the loaded image itself, with nothing to free and no terminating zero
    // promised, so the string below takes its length from SizeofResource.
    const auto* text = static_cast<const char*> (LockResource (LoadResource (handle, found)));
    const std::string manifest (text, SizeofResource (handle, found));

    // A literal search: other spacing, quoting or attribute order would fail it even where the XML
    // means the same.
    EXPECT_NE (manifest.find (R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)"), std::string::npos)
        << manifest;
    EXPECT_NE (manifest.find (R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos)
        << manifest;
}

TEST_F (BuiltModule, EditorOpensInAHostWindowPaintsAndCloses)
{
    HostedInstance instance (factory(), hostApplication);
    ASSERT_TRUE (instance.isComplete());

    HostWindow window;
    ASSERT_NE (window.handle, nullptr);

    // The caller owns one reference to the view, given back by the release() that ends the test.
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeHWND), kResultTrue);

    ViewRect size;
    ASSERT_EQ (view->getSize (&size), kResultOk);
    EXPECT_EQ (size.getWidth(), 960);
    EXPECT_EQ (size.getHeight(), 540);

    ASSERT_EQ (view->attached (window.handle, kPlatformTypeHWND), kResultOk);
    const auto turn = [] { HostWindow::pumpMessages (10); };
    // The result is left unused because the expectations that follow check the same things one by
    // one, so a timeout shows which was not met. The child is looked up afresh each turn, as it
    // may not exist yet.
    serveUntil (turn, [&]
    {
        auto* shown = GetWindow (window.handle, GW_CHILD);
        // The cheap checks come first, and the null check must. Sampling every seventh pixel of
        // 960 by 540 reads 138 * 78 = 10764 points.
        return shown != nullptr && IsWindowVisible (shown) && coloursShownBy (shown, 960, 540).size() > 16;
    });

    // Kept past removed(), when the host window may have no child left to find, so that this very
    // window can be asked about.
    auto* editorWindow = GetWindow (window.handle, GW_CHILD);
    ASSERT_NE (editorWindow, nullptr);
    EXPECT_TRUE (IsWindowVisible (editorWindow));

    RECT area {};
    GetClientRect (editorWindow, &area);
    EXPECT_EQ (area.right - area.left, 960);
    EXPECT_EQ (area.bottom - area.top, 540);

    // A picture and a knob, not a blank window.
    EXPECT_GT (coloursShownBy (editorWindow, 960, 540).size(), 16u);

    EXPECT_EQ (view->removed(), kResultOk);
    // The window may go only once further messages are served, so the wait pumps them as the
    // opening did.
    serveUntil (turn, [&] { return ! IsWindow (editorWindow); });
    EXPECT_FALSE (IsWindow (editorWindow));
    // release() returns the references left: 0 means nothing still holds the view after it was
    // detached.
    EXPECT_EQ (view->release(), 0u);
}
