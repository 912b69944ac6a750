// Stands in for the raw resource calls of the Windows API (FindResource,
// LoadResource, SizeofResource, LockResource) and the W forms of the
// resource texts, over a module's resources (Resource.h).
#include <cstring>

#include "platform/ui/Resource.h"
#include "platform/win32/Utf16.h"

namespace {

// The type number of a resource type ("#300" is 300 too); 0 for a named
// type, which the resource text has none of.
UINT TypeNumber(LPCSTR type)
{
    const std::string key = QvResourceKey(type);
    if (key.size() < 2 || key[0] != '#')
        return 0;
    for (size_t i = 1; i < key.size(); ++i)
        if (key[i] < '0' || key[i] > '9')
            return 0;
    return UINT(std::stoul(key.substr(1)));
}

// The A form's spelling of a W form's name or type: a number stays one.
std::string NarrowName(LPCWSTR name)
{
    return IS_INTRESOURCE(name) ? std::string() : QvUtf8(name);
}

LPCSTR NarrowArgument(LPCWSTR name, const std::string& narrow)
{
    return IS_INTRESOURCE(name) ? reinterpret_cast<LPCSTR>(name) : narrow.c_str();
}

// The resource behind a handle, when it is one of that module's.
const QvDataResource* Resource(HMODULE module, HRSRC handle,
                               std::shared_ptr<const QvResources>& resources)
{
    resources = handle ? QvModuleResources(module) : nullptr;
    if (resources)
        for (const auto& [key, data] : resources->data)
            if (reinterpret_cast<HRSRC>(const_cast<QvDataResource*>(&data)) == handle)
                return &data;
    return nullptr;
}

} // namespace

extern "C" HRSRC WINAPI FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD)
{
    if (!type || !name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    if (!resources) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    const UINT number = TypeNumber(type);
    auto first = resources->data.lower_bound({number, std::string()});
    if (!number || first == resources->data.end() || first->first.first != number) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    auto found = resources->data.find({number, QvResourceKey(name)});
    if (found == resources->data.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The module's resources are kept until its last FreeLibrary, so the
    // record stays where it is until then.
    return reinterpret_cast<HRSRC>(const_cast<QvDataResource*>(&found->second));
}

extern "C" HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type)
{
    return FindResourceExA(module, type, name, 0);
}

extern "C" HRSRC WINAPI FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language)
{
    const std::string narrowType = NarrowName(type), narrowName = NarrowName(name);
    return FindResourceExA(module, type ? NarrowArgument(type, narrowType) : nullptr,
                           name ? NarrowArgument(name, narrowName) : nullptr, language);
}

extern "C" HRSRC WINAPI FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    return FindResourceExW(module, type, name, 0);
}

extern "C" HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource)
{
    std::shared_ptr<const QvResources> resources;
    const QvDataResource* data = Resource(module, resource, resources);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // An empty resource still has an address, as a loaded one has.
    static const BYTE kEmpty = 0;
    return HGLOBAL(data->bytes.empty() ? &kEmpty : data->bytes.data());
}

extern "C" DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource)
{
    std::shared_ptr<const QvResources> resources;
    const QvDataResource* data = Resource(module, resource, resources);
    if (!data) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return DWORD(data->bytes.size());
}

extern "C" LPVOID WINAPI LockResource(HGLOBAL data)
{
    return data;
}

extern "C" int WINAPI LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size)
{
    if (!buffer || size <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = u'\0';
    std::shared_ptr<const QvResources> resources = QvModuleResources(module);
    auto found = resources ? resources->strings.find(id) : decltype(resources->strings.end()){};
    if (!resources || found == resources->strings.end()) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return 0;
    }
    return QvCopyWide(QvUtf16(found->second), buffer, size);
}
