// The Windows programs' resources as the system reads them: the version
// information Explorer shows under Properties, Details, and the manifest the
// loader reads before the program starts.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Program {
  const char* path;
  const wchar_t* name;
  const wchar_t* description;  // the start of it
};
const Program Programs[] = {
    {ROAD2TRK_BINARY, L"road2trk", L"road2trk: "},
    {TRKEXPORT_BINARY, L"trkexport", L"trkexport: "},
};

std::wstring Wide(const char* text) {
  return std::wstring(text, text + std::char_traits<char>::length(text));
}

// The string value `key` of the version information's U.S. English,
// Unicode table; empty when it is missing.
std::wstring VersionString(const std::vector<char>& info, const wchar_t* key) {
  std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + key;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) ||
      length == 0) {
    return {};
  }
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(ProgramResourcesTest, VersionInformationNamesTheProjectsVersion) {
  const std::wstring version = Wide(ROAD2TRK_VERSION);
  for (const Program& p : Programs) {
    SCOPED_TRACE(p.path);
    const std::wstring file = Wide(p.path);
    DWORD size = GetFileVersionInfoSizeW(file.c_str(), nullptr);
    ASSERT_NE(size, 0u);
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(file.c_str(), 0, size, info.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\",
                               reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    const std::wstring numbers =
        std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
        std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
        std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);

    EXPECT_EQ(VersionString(info, L"FileVersion"), version);
    EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
    EXPECT_EQ(VersionString(info, L"LegalCopyright"),
              L"Copyright (c) 2026 the road2trk authors");
    EXPECT_EQ(VersionString(info, L"OriginalFilename"),
              std::wstring(p.name) + L".exe");
    EXPECT_EQ(VersionString(info, L"FileDescription").rfind(p.description, 0),
              0u);
  }
}

TEST(ProgramResourcesTest, ManifestDeclaresLongPathsAndWindows7To11) {
  for (const Program& p : Programs) {
    SCOPED_TRACE(p.path);
    HMODULE module =
        LoadLibraryExW(Wide(p.path).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1),
                                MAKEINTRESOURCEW(24));  // RT_MANIFEST
    ASSERT_NE(found, nullptr);
    const char* bytes =
        static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string manifest(bytes, SizeofResource(module, found));
    FreeLibrary(module);
    EXPECT_NE(manifest.find("<longPathAware xmlns=\"http://schemas.microsoft."
                            "com/SMI/2016/WindowsSettings\">true</"
                            "longPathAware>"),
              std::string::npos);
    for (const char* os : {"35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                           "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38",
                           "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                           "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
      EXPECT_NE(
          manifest.find(std::string("<supportedOS Id=\"{") + os + "}\"/>"),
          std::string::npos)
          << os;
    }
  }
}

}  // namespace
