#pragma once
// CVariableList: a small keyed container of variables. Each entry
// (RVariable) pairs a key (a variable id, a name, or any value) with a
// value. A list spreads its entries over four chained buckets chosen by the
// low two bits of the entry's hash; a new entry goes to the head of its
// chain, so a lookup meets the most recently added of equal keys first.
//
// Entries are never given back to the allocator while the game runs: a
// freed entry goes onto one free store that every list shares
// (CVariableList::ms_freeEntries), and allocation takes from it first. The
// collector may gather freed entries into a chain of its own (the Free and
// Clear forms with head and tail) and splice that chain into the store in
// one step. FINALIZE_Variable_List deletes the store at shutdown.
//
// Main thread only.
#include <cstdint>

#include "value/rvalue.h"

struct tagIConsole;

struct RVariable {
    // Key int32 id, value the number 0. The hash is set by whoever
    // allocates (CVariableList::Alloc(int) uses id & 3).
    explicit RVariable(int id);
    // Key a new string holding a copy of name, value 0, hash the name's CRC.
    explicit RVariable(const char* name);
    // Key a copy of *key, value 0, hash HASH_RValue(key).
    explicit RVariable(const RValue* key);
    RVariable(const RValue* key, const RValue* value);
    // Copies of other's value and key; the hash is not copied.
    explicit RVariable(const RVariable* other);
    ~RVariable();
    RVariable(const RVariable&) = delete;
    RVariable& operator=(const RVariable&) = delete;

    // Clears both links, then releases value and key and replaces them with
    // copies of other's. The hash is not copied.
    void Assign(const RVariable& other);

    RVariable* m_pNext;      // next entry of the same bucket chain
    RVariable* m_pNextFree;  // next entry of the free store while free
    RValue m_key;
    RValue m_value;
    int32_t m_hash;
};

class CVariableList {
public:
    static constexpr int kBuckets = 4;

    CVariableList();
    // Clear(): every entry goes to the shared free store.
    virtual ~CVariableList();
    CVariableList(const CVariableList&) = delete;
    CVariableList& operator=(const CVariableList&) = delete;

    // Each takes the head of the free store when there is one, else makes a
    // new entry; none links the entry into a list.
    static RVariable* Alloc(int id);              // key int32 id, value 0, hash id & 3
    static RVariable* Alloc(const char* name);    // key copy of name, value 0, hash CRC
    static RVariable* Alloc(const RVariable* other);  // copy of other, hash included
    // Key a copy of *key, hash HASH_RValue(key). A reused entry keeps the
    // undefined value it had on the store; a new one gets the number 0.
    static RVariable* Alloc(const RValue* key);

    // Pushes e onto the shared free store, then releases key and value
    // (both become undefined). Null does nothing.
    static void Free(RVariable* e);
    // The same onto a caller's own chain: *tail is set to e when it is null
    // (the first entry freed is the chain's tail), e is pushed at *head.
    static void Free(RVariable* e, RVariable** head, RVariable** tail);

    // Unlinks e from its bucket chain, lowers the count and frees e. An entry
    // that is not on this list's chain is left alone entirely: freeing an
    // entry that another list still links would put it on two lists at once.
    void Remove(RVariable* e);

    // Frees every entry (onto the shared store, or the caller's chain), then
    // empties the buckets and sets the count to 0.
    void Clear();
    void Clear(RVariable** head, RVariable** tail);

    // Puts e at the head of bucket (hash & 3) and raises the count.
    void Add(RVariable* e);

    // The first entry whose key is the string name (same CRC, same text).
    RVariable* Find(const char* name) const;
    // The first entry whose key equals *key (same hash, equal value).
    RVariable* Find(const RValue* key) const;
    // The first entry of bucket id & 3 whose key's 32-bit payload is id.
    RVariable* Find(int id) const;
    bool Exists(int id) const { return Find(id) != nullptr; }

    // Clears g_fIndexOutOfRange, makes the entry for id when missing, then
    // assigns through SET_RValue (whole value, or one array element).
    void SetVar(int id, int arrayIndex, RValue* value);
    // Clears g_fIndexOutOfRange and g_fInstanceNotFound. An existing entry
    // is read through GET_RValue and its outcome returned. A missing one
    // gives the number 0 and true, or, with option_variableerrors on,
    // 12345678.9 and false.
    bool GetVar(int id, int arrayIndex, RValue* result);
    // Adds an entry for id (value 0) unless there is one.
    void Init(int id);

    // Frees own entries, then adds a copy of each of other's entries,
    // bucket 0 to 3, each chain from its head (so copied chains come out
    // reversed). Assigning a list to itself changes nothing.
    void Assign(CVariableList* other);

    // Prints every entry (OutputVariable), bucket 0 to 3, chain order.
    void Dump(tagIConsole& con);

    RVariable* m_buckets[kBuckets];
    int32_t m_count;

    static RVariable* ms_freeEntries;
};

// Free every entry of the list (bucket 0 to 3, chain order) onto the shared
// store or onto the caller's chain. The buckets and count are left as they
// were: the caller resets the list.
void FreeRange(CVariableList& list);
void FreeRange(CVariableList& list, RVariable** head, RVariable** tail);

// Releases dst and copies src into it.
void GetVariable(RValue* dst, RValue* src);

// The console form of a value: numbers that are whole 32-bit integers as
// "%d", others "%f"; strings quoted; arrays as nested braces, at most 30
// rows of 30 items each; "undefined", "unset", "[[Object]]", "true"/"false";
// vectors, accessors and null print nothing.
void OutputValue(tagIConsole* con, RValue* v);
// "name = value\n": the key's text for a string key, else the name of the
// key's variable id with the id in brackets.
void OutputVariable(tagIConsole* con, RVariable* e);

// Deletes every entry on the shared free store (shutdown). Entries still
// in lists stay with their lists.
void FINALIZE_Variable_List();
