// A server file checked without loading it, as a 32-bit server must be on a 64-bit
// system: its PE header names the expected machine, it exports the four entry points and
// nothing else, it imports only system DLLs, and its type library, read from the file,
// is made for its bitness and matches the dispatch table.
// Usage: dll_check FENDREL.DLL x64|x86
#include <windows.h>
#include <initguid.h>

#include "type_library_check.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

using namespace fendrel;

namespace {

// The DLLs every version of the platform has; the server needs no other, so no runtime
// DLL has to ship with it.
const std::set<std::string> System_dlls = {"advapi32.dll", "kernel32.dll", "msvcrt.dll", "ole32.dll",
                                           "oleaut32.dll", "user32.dll"};

// The three marks of one target, in the file header, the optional header and the type library.
// They have to agree, so they are chosen together from a single argument.
struct Bitness {
    WORD machine;
    WORD optional_header_magic;
    SYSKIND platform;
};

// The file's bytes, with the headers and sections found through offsets that are checked
// to lie inside the file.
class Image {
public:
    // Reads the whole file at once. A file that cannot be opened leaves no bytes, so File_header
    // returns null and the check for a PE file fails.
    explicit Image(const std::wstring& path) {
        std::ifstream file(path.c_str(), std::ios::binary);
        bytes_.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    // Returns null unless the whole T lies inside the file: with 100 bytes, a 20-byte T at offset
    // 90 is refused. The offset is compared with the size first so that the subtraction cannot
    // wrap. The pointer is valid only as long as the Image.
    template <class T>
    const T* At(std::size_t offset) const {
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return nullptr;
        return reinterpret_cast<const T*>(bytes_.data() + offset);
    }

    const IMAGE_FILE_HEADER* File_header() const {
        const auto* dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
        // e_lfanew is signed; a negative value turns into a huge offset, which At refuses.
        const auto* signature = At<DWORD>(static_cast<std::size_t>(dos->e_lfanew));
        if (!signature || *signature != IMAGE_NT_SIGNATURE) return nullptr;
        return At<IMAGE_FILE_HEADER>(static_cast<std::size_t>(dos->e_lfanew) + sizeof(DWORD));
    }

    // Reads the DOS header without testing it, so this and the methods built on it may be called
    // only once File_header has returned a header.
    std::size_t Optional_header_offset() const {
        return static_cast<std::size_t>(At<IMAGE_DOS_HEADER>(0)->e_lfanew) + sizeof(DWORD) + sizeof(IMAGE_FILE_HEADER);
    }

    // A field beyond the end of the file gives 0, which matches neither expected magic.
    WORD Optional_header_magic() const {
        const auto* magic = At<WORD>(Optional_header_offset());
        return magic ? *magic : 0;
    }

    IMAGE_DATA_DIRECTORY Directory(int entry) const {
        // The directories start at different offsets in the two layouts, 112 bytes in for 64-bit
        // and 96 for 32-bit, because some fields before them are wider.
        const bool wide = Optional_header_magic() == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
        const std::size_t directories =
            Optional_header_offset() + (wide ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                                             : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory));
        const auto* directory = At<IMAGE_DATA_DIRECTORY>(directories + entry * sizeof(IMAGE_DATA_DIRECTORY));
        return directory ? *directory : IMAGE_DATA_DIRECTORY{};
    }

    // The file offset of an address relative to the loaded image, through the section
    // that holds it; 0 when no section does.
    std::size_t Offset_of(DWORD rva) const {
        // The section table follows the optional header, whose size is taken from the file header
        // because it depends on the layout.
        const std::size_t sections = Optional_header_offset() + File_header()->SizeOfOptionalHeader;
        for (WORD k = 0; k < File_header()->NumberOfSections; ++k) {
            const auto* section = At<IMAGE_SECTION_HEADER>(sections + k * sizeof(IMAGE_SECTION_HEADER));
            if (!section) return 0;
            // Only the part of a section stored in the file counts, so an address in its
            // zero-filled tail is not found. With a section at address 0x1000 stored at 0x400, the
            // address 0x1010 gives offset 0x410.
            if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData)
                return rva - section->VirtualAddress + section->PointerToRawData;
        }
        return 0;
    }

    std::string Text_at(DWORD rva) const {
        const std::size_t offset = Offset_of(rva);
        // Offset 0 means that no section holds the address. The length below is bounded by the end
        // of the file in case the text has no terminator.
        if (offset == 0 || offset >= bytes_.size()) return {};
        return std::string(bytes_.data() + offset, strnlen(bytes_.data() + offset, bytes_.size() - offset));
    }

private:
    std::vector<char> bytes_;
};

std::vector<std::string> Exported_names(const Image& image) {
    const IMAGE_DATA_DIRECTORY directory = image.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT);
    const auto* exports = image.At<IMAGE_EXPORT_DIRECTORY>(image.Offset_of(directory.VirtualAddress));
    // Without an export directory the address is 0 and the pointer above may point at the file's
    // first bytes, so the address is tested before anything is read through it.
    if (!directory.VirtualAddress || !exports) return {};
    // A function exported by ordinal alone would add to the functions but not to the names, and
    // the list of names could not reveal it.
    Check(exports->NumberOfFunctions == exports->NumberOfNames, "every export has a name");
    std::vector<std::string> names;
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
        // The table holds addresses, not texts, so each name takes two translations: one to find
        // its entry, one to find the text.
        const auto* name = image.At<DWORD>(image.Offset_of(exports->AddressOfNames) + i * sizeof(DWORD));
        if (name) names.push_back(image.Text_at(*name));
    }
    return names;
}

std::vector<std::string> Imported_dlls(const Image& image) {
    const IMAGE_DATA_DIRECTORY directory = image.Directory(IMAGE_DIRECTORY_ENTRY_IMPORT);
    std::vector<std::string> names;
    const std::size_t first = image.Offset_of(directory.VirtualAddress);
    for (std::size_t k = 0;; ++k) {
        const auto* entry = image.At<IMAGE_IMPORT_DESCRIPTOR>(first + k * sizeof(IMAGE_IMPORT_DESCRIPTOR));
        // The import table carries no count; an entry without a name ends it. The end of the file
        // stops the loop too.
        if (!directory.VirtualAddress || !entry || entry->Name == 0) return names;
        std::string name = image.Text_at(entry->Name);
        // DLL names are case-insensitive and spelled differently by different linkers, while
        // System_dlls holds them in lower case.
        std::transform(name.begin(), name.end(), name.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
        names.push_back(name);
    }
}

// Later checks rest on earlier ones, so it stops when there is no header to read or the layout is
// not the expected one.
void Check_file(const std::wstring& path, const Bitness& bitness) {
    const Image image(path);
    const IMAGE_FILE_HEADER* header = image.File_header();
    Check(header != nullptr, "a PE file");
    if (!header) return;
    Check(header->Machine == bitness.machine, "machine " + std::to_string(header->Machine));
    Check((header->Characteristics & IMAGE_FILE_DLL) != 0, "a DLL");
    Check(image.Optional_header_magic() == bitness.optional_header_magic,
          "optional header " + std::to_string(image.Optional_header_magic()));
    if (image.Optional_header_magic() != bitness.optional_header_magic) return;
    // The vectors are compared in order, so Server_exports has to list the names in the order of
    // the file's name table.
    Check(Exported_names(image) == Server_exports, "the four exports and nothing else");
    const std::vector<std::string> imports = Imported_dlls(image);
    // With an empty list the loop below would check nothing and pass.
    Check(!imports.empty(), "an import table");
    for (const std::string& dll : imports) Check(System_dlls.count(dll) == 1, "imports only system DLLs: " + dll);
}

void Check_library_of(const std::wstring& path, const Bitness& bitness) {
    Com_ref<ITypeLib> library;
    // REGKIND_NONE reads the library without registering it. The type library is a resource in the
    // file, so none of the server's code runs and its bitness need not match this program's.
    HRESULT status = LoadTypeLibEx(path.c_str(), REGKIND_NONE, reinterpret_cast<ITypeLib**>(library.out()));
    Check(SUCCEEDED(status), "type library read from the file");
    if (SUCCEEDED(status)) Check_type_library(library.get(), bitness.platform);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const Bitness x64{IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, SYS_WIN64};
    const Bitness x86{IMAGE_FILE_MACHINE_I386, IMAGE_NT_OPTIONAL_HDR32_MAGIC, SYS_WIN32};
    if (argc != 3 || (std::wcscmp(argv[2], L"x64") != 0 && std::wcscmp(argv[2], L"x86") != 0)) {
        std::printf("usage: dll_check FENDREL.DLL x64|x86\n");
        return 2;
    }
    // The argument has already been limited to the two spellings, so anything but x64 is x86.
    const Bitness& bitness = std::wcscmp(argv[2], L"x64") == 0 ? x64 : x86;
    CoInitialize(nullptr);
    Check_file(argv[1], bitness);
    Check_library_of(argv[1], bitness);
    CoUninitialize();
    return Report();
}
