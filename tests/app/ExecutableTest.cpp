// Reads the built Tesmora.exe as a file and checks what it carries.
#include <gtest/gtest.h>

#include <windows.h>

#include "TestPaths.h"

#include <set>
#include <string>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, which the caller's size check catches. The
// vector is cut to the count ReadFile reports, so a short read leaves no tail of zeros.
std::vector<unsigned char> ReadWholeFile(const std::string& path)
{
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, NULL));
    DWORD read = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, NULL);
    CloseHandle(file);
    bytes.resize(read);
    return bytes;
}

// The result points into image, so it is valid only while that vector is neither resized nor
// destroyed.
const IMAGE_NT_HEADERS32* NtHeaders(const std::vector<unsigned char>& image)
{
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image.data());
    return reinterpret_cast<const IMAGE_NT_HEADERS32*>(image.data() + dos->e_lfanew);
}

// Import addresses are relative to the loaded image, while the vector holds the file as stored.
// The section containing the address links the two: with VirtualAddress 0x2000 and
// PointerToRawData 0x600, address 0x2010 becomes offset 0x610. An address in no section gives 0.
size_t RvaToOffset(const std::vector<unsigned char>& image, DWORD rva)
{
    const IMAGE_NT_HEADERS32* nt = NtHeaders(image);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    for (int i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (rva >= section->VirtualAddress &&
            rva < section->VirtualAddress + section->Misc.VirtualSize)
            return rva - section->VirtualAddress + section->PointerToRawData;
    return 0;
}

TEST(Executable, IsA32BitGuiProgramThatImportsOnlySystemDlls)
{
    std::vector<unsigned char> image = ReadWholeFile(TesmoraExePath());
    // This has to be an ASSERT: a missing file gives an empty vector, and the header casts below
    // would read outside it.
    ASSERT_GT(image.size(), 1024u);
    const IMAGE_NT_HEADERS32* nt = NtHeaders(image);
    EXPECT_EQ(IMAGE_NT_SIGNATURE, nt->Signature);
    EXPECT_EQ(IMAGE_FILE_MACHINE_I386, nt->FileHeader.Machine);
    // The DataDirectory lookup below depends on this 32-bit layout of the optional header.
    EXPECT_EQ(IMAGE_NT_OPTIONAL_HDR32_MAGIC, nt->OptionalHeader.Magic);
    EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);

    // Names stand here in upper case because the loop raises each imported name before looking it
    // up.
    const std::set<std::string> system = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL",
                                          "COMDLG32.DLL", "ADVAPI32.DLL", "MSVCRT.DLL"};
    DWORD importRva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
    const IMAGE_IMPORT_DESCRIPTOR* import =
        reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(&image[RvaToOffset(image, importRva)]);
    int count = 0;
    // A descriptor whose Name is zero ends the import table; no count is stored.
    for (; import->Name != 0; ++import, ++count) {
        std::string name = reinterpret_cast<const char*>(&image[RvaToOffset(image, import->Name)]);
        CharUpperA(&name[0]);
        EXPECT_TRUE(system.count(name)) << "imports " << name;
    }
    // Without this, an empty import table would pass, as the loop would check nothing.
    EXPECT_GT(count, 0);
}

// One entry for each language of a resource, so the same type and name can occur more than once.
struct Resource {
    std::string Type;
    std::string Name;
    WORD Language;
};

// A numbered type or name arrives as a small integer in place of the pointer and must not be read
// as text. It is written with a hash sign, so type 16 becomes "#16".
std::string ResourceName(LPCSTR name)
{
    if (IS_INTRESOURCE(name))
        return "#" + std::to_string(reinterpret_cast<UINT_PTR>(name));
    return name;
}

// The innermost of three nested enumerations, types, then names, then languages. The test's vector
// travels through them as the list parameter, and returning TRUE keeps each enumeration going.
BOOL CALLBACK AddLanguage(HMODULE, LPCSTR type, LPCSTR name, WORD language, LONG_PTR list)
{
    reinterpret_cast<std::vector<Resource>*>(list)->push_back(
        {ResourceName(type), ResourceName(name), language});
    return TRUE;
}

BOOL CALLBACK AddNames(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR list)
{
    EnumResourceLanguagesA(module, type, name, AddLanguage, list);
    return TRUE;
}

BOOL CALLBACK AddTypes(HMODULE module, LPSTR type, LONG_PTR list)
{
    EnumResourceNamesA(module, type, AddNames, list);
    return TRUE;
}

// Walks one VS_VERSIONINFO-style block: length, value length, type, key.
struct VersionBlock {
    // This, Value and Children point into the resource data, which must outlive the block.
    const BYTE* Start;
    // In bytes, from Start to the end of the last child; the padding before the next sibling is
    // not counted.
    WORD Length;
    // Counts wide characters when Type is 1 and bytes otherwise.
    WORD ValueLength;
    WORD Type;
    std::wstring Key;
    const BYTE* Value;
    const BYTE* Children;
};

// Rounds the offset from base, not the memory address: offset 6 becomes 8, and 8 stays 8.
const BYTE* AlignTo4(const BYTE* base, const BYTE* p)
{
    return base + ((p - base + 3) & ~3);
}

// Three WORDs precede the key, so it starts at byte 6. For the root, the 15 characters of
// VS_VERSION_INFO and their terminator take 32 bytes and end at 38, so the value starts at 40; its
// 52 bytes put the children at 92.
VersionBlock ReadBlock(const BYTE* base, const BYTE* p)
{
    VersionBlock b;
    b.Start = p;
    b.Length = reinterpret_cast<const WORD*>(p)[0];
    b.ValueLength = reinterpret_cast<const WORD*>(p)[1];
    b.Type = reinterpret_cast<const WORD*>(p)[2];
    const wchar_t* key = reinterpret_cast<const wchar_t*>(p + 6);
    b.Key = key;
    b.Value = AlignTo4(base, reinterpret_cast<const BYTE*>(key + b.Key.size() + 1));
    // A text value of 8 characters, terminator included, takes 16 bytes.
    size_t valueBytes = b.Type == 1 ? b.ValueLength * 2 : b.ValueLength;
    b.Children = AlignTo4(base, b.Value + valueBytes);
    return b;
}

// Siblings follow one another at 4-byte boundaries until the parent's Length is used up, and are
// returned in stored order, which the tests rely on when they index them.
std::vector<VersionBlock> ChildrenOf(const BYTE* base, const VersionBlock& parent)
{
    std::vector<VersionBlock> children;
    const BYTE* end = parent.Start + parent.Length;
    for (const BYTE* p = parent.Children; p < end;) {
        VersionBlock child = ReadBlock(base, p);
        // A zero length would leave p where it is, and the loop would never end.
        if (child.Length == 0)
            break;
        children.push_back(child);
        p = AlignTo4(base, p + child.Length);
    }
    return children;
}

// Maps the program as a data file for each test, so that its resources can be read without running
// its code or loading the DLLs it imports.
class ExecutableResources : public testing::Test {
protected:
    void SetUp() override
    {
        module_ = LoadLibraryExA(TesmoraExePath().c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(static_cast<HMODULE>(NULL), module_);
    }
    void TearDown() override { FreeLibrary(module_); }

    // Copies the resource, so the bytes don't depend on the module staying loaded. One that isn't
    // found gives an empty vector, which the tests' size checks turn into a failure.
    std::vector<BYTE> Data(LPCSTR type, LPCSTR name)
    {
        HRSRC found = FindResourceA(module_, name, type);
        if (!found)
            return {};
        const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module_, found)));
        return std::vector<BYTE>(data, data + SizeofResource(module_, found));
    }

    // NULL from the start, because TearDown runs even when the assertion in SetUp fails.
    HMODULE module_ = NULL;
};

TEST_F(ExecutableResources, AreExactlyTheIconGroupItsIconTheVersionAndTheManifest)
{
    std::vector<Resource> all;
    EnumResourceTypesA(module_, AddTypes, reinterpret_cast<LONG_PTR>(&all));
    // Counted before the names go into a set, which would merge one resource stored in two
    // languages.
    ASSERT_EQ(4u, all.size());
    std::set<std::string> found;
    for (const Resource& r : all) {
        found.insert(r.Type + "/" + r.Name);
        EXPECT_EQ(0, r.Language) << r.Type << "/" << r.Name << " is not language neutral";
    }
    // icon, group, version, manifest
    EXPECT_EQ((std::set<std::string>{"#3/#1", "#14/I", "#16/#1", "#24/#1"}), found);
}

// It asks for UTF-8 and to run as the user who started it, and for nothing
// else that changes how Windows treats the program.
TEST_F(ExecutableResources, ManifestAsksForUtf8AndNothingElse)
{
    // Type 24 is RT_MANIFEST, and name 1 is where Windows looks for the manifest of an executable.
    std::vector<BYTE> data = Data(MAKEINTRESOURCEA(24), MAKEINTRESOURCEA(1));
    std::string manifest(data.begin(), data.end());
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(std::string::npos,
              manifest.find("<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/"
                            "WindowsSettings\">UTF-8</activeCodePage>"))
        << manifest;
    EXPECT_NE(std::string::npos, manifest.find("<requestedExecutionLevel level=\"asInvoker\""));
    const char* absent[] = {"dpiAware", "dpiAwareness", "Microsoft.Windows.Common-Controls",
                            "dependency", "compatibility", "supportedOS", "longPathAware",
                            "gdiScaling", "heapType"};
    // A plain substring search, so a word also counts inside a longer name or a comment of the
    // manifest.
    for (const char* word : absent)
        EXPECT_EQ(std::string::npos, manifest.find(word)) << word;
}

TEST_F(ExecutableResources, IconGroupIHoldsOne32By32SixteenColourIcon)
{
    std::vector<BYTE> group = Data(RT_GROUP_ICON, "I");
    // A 6-byte header and 14 bytes for each icon: one icon makes 20.
    ASSERT_EQ(6u + 14u, group.size());
    const WORD* header = reinterpret_cast<const WORD*>(group.data());
    // The header's words are a reserved zero, the type (1 for icons) and the number of entries.
    EXPECT_EQ(0, header[0]);
    EXPECT_EQ(1, header[1]);
    EXPECT_EQ(1, header[2]);
    const BYTE* entry = group.data() + 6;
    EXPECT_EQ(32, entry[0]);
    EXPECT_EQ(32, entry[1]);
    EXPECT_EQ(16, entry[2]);
    EXPECT_EQ(1, *reinterpret_cast<const WORD*>(entry + 4));   // planes
    EXPECT_EQ(4, *reinterpret_cast<const WORD*>(entry + 6));   // bits per pixel
    // The size adds up from a 40-byte bitmap header, 16 palette entries of 4 bytes (64), 32 by 32
    // pixels at 4 bits (512) and a mask at 1 bit (128).
    EXPECT_EQ(744u, *reinterpret_cast<const DWORD*>(entry + 8));
    EXPECT_EQ(1, *reinterpret_cast<const WORD*>(entry + 12));  // icon resource 1
    EXPECT_EQ(744u, Data(RT_ICON, MAKEINTRESOURCEA(1)).size());
    // The platform finds it whatever the case of the name.
    EXPECT_NE(static_cast<HRSRC>(NULL), FindResourceA(module_, "i", RT_GROUP_ICON));
}

TEST_F(ExecutableResources, VersionBlockHasItsFixedPartStringsAndTranslation)
{
    std::vector<BYTE> data = Data(RT_VERSION, MAKEINTRESOURCEA(1));
    ASSERT_FALSE(data.empty());
    const BYTE* base = data.data();
    VersionBlock root = ReadBlock(base, base);
    EXPECT_EQ(L"VS_VERSION_INFO", root.Key);
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), root.ValueLength);
    const VS_FIXEDFILEINFO* fixed = reinterpret_cast<const VS_FIXEDFILEINFO*>(root.Value);
    EXPECT_EQ(0xFEEF04BDu, fixed->dwSignature);
    // Each DWORD packs two parts: 0x00020006 is major 2 and minor 6, and 0x00000001 below is patch
    // 0 and build 1. These four values and the two version strings further down must change
    // together with res/Version.h.
    EXPECT_EQ(0x00020006u, fixed->dwFileVersionMS);
    EXPECT_EQ(0x00000001u, fixed->dwFileVersionLS);
    EXPECT_EQ(0x00020006u, fixed->dwProductVersionMS);
    EXPECT_EQ(0x00000001u, fixed->dwProductVersionLS);
    EXPECT_EQ(0u, fixed->dwFileFlagsMask);
    EXPECT_EQ(0u, fixed->dwFileFlags);
    EXPECT_EQ(static_cast<DWORD>(VOS_NT), fixed->dwFileOS);
    EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);
    EXPECT_EQ(0u, fixed->dwFileSubtype);
    EXPECT_EQ(0u, fixed->dwFileDateMS);
    EXPECT_EQ(0u, fixed->dwFileDateLS);

    std::vector<VersionBlock> top = ChildrenOf(base, root);
    ASSERT_EQ(2u, top.size());
    EXPECT_EQ(L"StringFileInfo", top[0].Key);
    std::vector<VersionBlock> tables = ChildrenOf(base, top[0]);
    ASSERT_EQ(1u, tables.size());
    // The key joins language 0x0807, Swiss German, and code page 0x04E4, which is 1252. The
    // Translation value checked at the end must name the same pair, since readers build this key
    // from it.
    EXPECT_EQ(L"080704E4", tables[0].Key);
    std::vector<VersionBlock> strings = ChildrenOf(base, tables[0]);
    const wchar_t* names[] = {L"Comments", L"CompanyName", L"FileDescription",
                              L"FileVersion", L"InternalName", L"LegalCopyright",
                              L"OriginalFilename", L"ProductName", L"ProductVersion"};
    // Runs parallel to names. NULL stands for a text that may be worded freely but must not be
    // empty.
    const wchar_t* fixedValues[] = {L"DVD-Ripper-GUI for VLC media player", NULL,
                                    L"DVD-Ripper-GUI for VLC media player", L"2.6.0.1",
                                    L"Tesmora", NULL, L"Tesmora.exe", L"Tesmora", L"2.6.0.1"};
    ASSERT_EQ(9u, strings.size());
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(names[i], strings[i].Key);
        std::wstring value = reinterpret_cast<const wchar_t*>(strings[i].Value);
        if (fixedValues[i])
            EXPECT_EQ(fixedValues[i], value) << i;
        else
            EXPECT_FALSE(value.empty()) << i;
    }

    EXPECT_EQ(L"VarFileInfo", top[1].Key);
    std::vector<VersionBlock> vars = ChildrenOf(base, top[1]);
    ASSERT_EQ(1u, vars.size());
    EXPECT_EQ(L"Translation", vars[0].Key);
    // Translation is binary, so its length is in bytes: one pair of WORDs.
    ASSERT_EQ(4, vars[0].ValueLength);
    const WORD* translation = reinterpret_cast<const WORD*>(vars[0].Value);
    EXPECT_EQ(0x0807, translation[0]);
    EXPECT_EQ(1252, translation[1]);
}

}  // namespace
