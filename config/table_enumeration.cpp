// Enumeration by index of the alias tables and the run list.

#include "config/registry_key.h"
#include "config/suite_tables.h"
#include "config/table_keys.h"

namespace {

// A caller's buffer with its in/out length. A capacity of 0 or less, or a
// missing buffer or length, is a buffer nothing can be written into.
template <typename Byte, typename Length>
struct OutBuffer {
    Byte* data;
    Length* length;

    Length Capacity() const { return data != nullptr && length != nullptr && *length > 0 ? *length : 0; }
    // The length becomes 0 and the buffer the empty text (its first byte only).
    void Clear(Length capacity) {
        if (capacity > 0) {
            data[0] = 0;
        }
        if (length != nullptr) {
            *length = 0;
        }
    }
};

// The entry's text through the alias lookup, which opens the table again.
struct AliasText {
    OutBuffer<char, int> text;
    int capacity;
    int (*lookUp)(const char* alias, char* text, unsigned int size);

    bool Read(HKEY, const char* name) {
        const int count = lookUp(name, text.data, static_cast<unsigned int>(capacity));
        if (count == 0) {
            return false;
        }
        *text.length = count;
        return true;
    }
    void Clear() { text.Clear(capacity); }
};

// The value's data as stored, of whatever type, read through the open key,
// and its registry type when the caller asks for it (REG_NONE whenever the
// entry is not read).
struct RunData {
    OutBuffer<unsigned char, unsigned int> data;
    unsigned int capacity;
    DWORD* type;

    bool Read(HKEY key, const char* name) {
        if (capacity == 0) {
            return false;
        }
        DWORD bytes = capacity;
        DWORD stored = REG_NONE;
        if (RegQueryValueExA(key, name, nullptr, type != nullptr ? &stored : nullptr, data.data, &bytes) !=
            ERROR_SUCCESS) {
            return false;
        }
        *data.length = bytes;
        if (type != nullptr) {
            *type = stored;
        }
        return true;
    }
    void Clear() {
        data.Clear(capacity);
        if (type != nullptr) {
            *type = REG_NONE;
        }
    }
};

// Puts the name of the value at `index` of the table into `name`, then reads
// its entry. Whatever is not filled is left 0 and the empty text.
template <typename Entry>
int EnumerateEntry(const char* table, int index, char* name, int* nameLength, Entry& entry) {
    OutBuffer<char, int> nameOut = {name, nameLength};
    const int nameCapacity = nameOut.Capacity();
    char path[setting_access::kSubkeyPathChars];
    RegistryKey key;
    if (index < 0 || nameCapacity == 0 || !table_keys::ComposeTablePath(path, table) ||
        OpenKeyFull64(HKEY_LOCAL_MACHINE, path, key.Receive()) != ERROR_SUCCESS) {
        nameOut.Clear(nameCapacity);
        entry.Clear();
        return 0;
    }
    DWORD chars = static_cast<DWORD>(nameCapacity);
    if (RegEnumValueA(key.get(), static_cast<DWORD>(index), name, &chars, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        nameOut.Clear(nameCapacity);
        entry.Clear();
        return 0;
    }
    *nameLength = static_cast<int>(chars);
    if (!entry.Read(key.get(), name)) {
        entry.Clear();
        return 0;
    }
    return 1;
}

int EnumerateAliases(const char* table, int (*lookUp)(const char*, char*, unsigned int), int index, char* name,
                     int* nameLength, char* text, int* textLength) {
    AliasText entry = {{text, textLength}, 0, lookUp};
    entry.capacity = entry.text.Capacity();
    return EnumerateEntry(table, index, name, nameLength, entry);
}

}  // namespace

int EnumDeviceAlias(int index, char* name, int* nameLength, char* text, int* textLength) {
    return EnumerateAliases(table_keys::kDeviceAliases, GetDeviceAlias, index, name, nameLength, text, textLength);
}

int EnumVisaDeviceAlias(int index, char* name, int* nameLength, char* text, int* textLength) {
    return EnumerateAliases(table_keys::kVisaAliases, GetVisaDeviceAlias, index, name, nameLength, text, textLength);
}

int EnumRunEntryEx(int index, char* name, int* nameLength, DWORD* type, unsigned char* data,
                   unsigned int* dataLength) {
    RunData entry = {{data, dataLength}, 0, type};
    entry.capacity = entry.data.Capacity();
    return EnumerateEntry(table_keys::kRunList, index, name, nameLength, entry);
}

int EnumRunEntry(int index, char* name, int* nameLength, unsigned char* data, unsigned int* dataLength) {
    return EnumRunEntryEx(index, name, nameLength, nullptr, data, dataLength);
}
