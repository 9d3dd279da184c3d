/* resource_probe.exe EXE: what Windows reads from the resources of EXE, one "name=value" line
   each: the DPI awareness its manifest declares (through an activation context made from the
   manifest resource, as the loader makes the process's own), its version strings, and the sizes
   of the icon SDL's window class loads (the group named SDL_app). Used by the Wine tests. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#define WINDOWS_SETTINGS_2005 L"http://schemas.microsoft.com/SMI/2005/WindowsSettings"
#define WINDOWS_SETTINGS_2016 L"http://schemas.microsoft.com/SMI/2016/WindowsSettings"

/* The icon group's directory as the resource holds it. */
#pragma pack(push, 2)
typedef struct {
    BYTE width, height, colours, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
} GroupEntry;
typedef struct {
    WORD reserved, type, count;
    GroupEntry entries[1];
} GroupDirectory;
#pragma pack(pop)

static void PrintSetting(HANDLE context, const wchar_t *ns, const wchar_t *name) {
    wchar_t value[256];
    SIZE_T written = 0;
    if (QueryActCtxSettingsW(0, context, ns, name, value, 256, &written)) {
        printf("%ls=%ls\n", name, value);
    } else {
        printf("%ls=(none, error %lu)\n", name, GetLastError());
    }
}

static void PrintVersion(const wchar_t *path, const wchar_t *name) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    void *info = size ? malloc(size) : NULL;
    wchar_t query[128];
    wchar_t *value = NULL;
    UINT length = 0;
    swprintf(query, 128, L"\\StringFileInfo\\040904B0\\%ls", name);
    if (info && GetFileVersionInfoW(path, 0, size, info) && VerQueryValueW(info, query, (void **)&value, &length)) {
        printf("%ls=%ls\n", name, value);
    } else {
        printf("%ls=(none)\n", name);
    }
    free(info);
}

static void PrintIconSizes(const wchar_t *path) {
    HMODULE module = LoadLibraryExW(path, NULL, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    HRSRC found = module ? FindResourceW(module, L"SDL_APP", (LPCWSTR)RT_GROUP_ICON) : NULL;
    const GroupDirectory *group = found ? (const GroupDirectory *)LockResource(LoadResource(module, found)) : NULL;
    printf("icon=");
    for (int i = 0; group && i < group->count; i++) {
        printf("%s%d", i ? "," : "", group->entries[i].width ? group->entries[i].width : 256);
    }
    printf("\n");
}

int wmain(int argc, wchar_t **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: resource_probe EXE\n");
        return 2;
    }
    ACTCTXW request;
    ZeroMemory(&request, sizeof(request));
    request.cbSize = sizeof(request);
    request.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    request.lpSource = argv[1];
    request.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE context = CreateActCtxW(&request);
    if (context == INVALID_HANDLE_VALUE) {
        printf("manifest=(none, error %lu)\n", GetLastError());
    } else {
        printf("manifest=read\n");
        PrintSetting(context, WINDOWS_SETTINGS_2005, L"dpiAware");
        PrintSetting(context, WINDOWS_SETTINGS_2016, L"dpiAwareness");
        ReleaseActCtx(context);
    }
    PrintVersion(argv[1], L"ProductName");
    PrintVersion(argv[1], L"ProductVersion");
    PrintVersion(argv[1], L"FileVersion");
    PrintIconSizes(argv[1]);
    return 0;
}
