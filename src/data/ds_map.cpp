#include "data/ds_map.h"

#include <cstring>
#include <string>
#include <utility>

#include "data/crc32.h"
#include "data/ds_tables.h"
#include "data/memory_stream.h"
#include "value/conversion.h"
#include "value/ref_string.h"

MapStore::MapStore(const RValue* k, const RValue* v)
{
    COPY_RValue(&key, k);
    COPY_RValue(&value, v);
}

MapStore::~MapStore()
{
    FREE_RValue(&key);
    FREE_RValue(&value);
}

uint32_t DsMapKeyHash(const RValue& key)
{
    switch (KIND_RValue(&key)) {
        case VALUE_STRING:
            return CalcCRC(key.pRefString != nullptr ? key.pRefString->get() : nullptr);
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_VEC3:
        case VALUE_OBJECT:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
            return CalcCRC(reinterpret_cast<const char*>(&key.v64), 8);
        case VALUE_UNDEFINED:
        case VALUE_UNSET:
            return 0;
        default: {
            const double d = KIND_RValue(&key) == VALUE_REAL ? key.val : REAL_RValue_Ex(&key);
            return CalcCRC(reinterpret_cast<const char*>(&d), 8);
        }
    }
}

namespace {

using Node = HashNode<MapStore>;

// Takes a node out of its bucket chain (the table keeps no other link to it).
void UnlinkNode(Hash<MapStore>& table, Node* n)
{
    HashLink<MapStore>& b = table.m_pHashingTable[n->m_ID & static_cast<uint32_t>(table.m_HashingMask)];
    if (n->m_pPrev != nullptr)
        n->m_pPrev->m_pNext = n->m_pNext;
    else
        b.m_pFirst = n->m_pNext;
    if (n->m_pNext != nullptr)
        n->m_pNext->m_pPrev = n->m_pPrev;
    else
        b.m_pLast = n->m_pPrev;
    MemoryManager::Free(n);
    --table.m_Count;
}

RValue RealValue(double d)
{
    RValue v;
    v.val = d;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}

}  // namespace

CDS_Map::CDS_Map(int buckets)
    : m_hash(std::make_unique<Hash<MapStore>>(buckets < 1 ? 1 : buckets)), m_index(std::make_unique<Index>())
{
}

CDS_Map::~CDS_Map()
{
    Clear();
}

namespace {

// Keys of one hash that are surely equal without comparing them: the same
// string record, or reals with the same bits.
inline bool SameKey(const RValue& stored, const RValue& key)
{
    if (stored.kind != key.kind) return false;
    if (stored.kind == VALUE_STRING) return stored.pRefString == key.pRefString && key.pRefString != nullptr;
    return stored.kind == VALUE_REAL && stored.v64 == key.v64;
}

}  // namespace

MapStore* CDS_Map::FindHashed(const RValue* key, uint32_t hash) const
{
    MapStore* const* first = m_index->Find(hash);
    for (MapStore* e = first != nullptr ? *first : nullptr; e != nullptr; e = e->sameHash)
        if (SameKey(e->key, *key) || QXCompareVal(e->key, *key, theprec) == 0) return e;
    return nullptr;
}

MapStore* CDS_Map::Find(const RValue* key) const
{
    return FindHashed(key, DsMapKeyHash(*key));
}

void CDS_Map::Append(MapStore* entry, uint32_t hash)
{
    entry->node = m_hash->Insert(hash, entry);
    MapStore** first = m_index->Find(hash);
    if (first == nullptr) {
        m_index->Insert(hash, entry);
        return;
    }
    MapStore* last = *first;
    while (last->sameHash != nullptr) last = last->sameHash;
    last->sameHash = entry;
}

void CDS_Map::Unlink(MapStore* entry)
{
    const uint32_t hash = entry->node->m_ID;
    MapStore** first = m_index->Find(hash);
    if (first != nullptr) {
        if (*first == entry) {
            if (entry->sameHash != nullptr)
                *first = entry->sameHash;
            else
                m_index->Delete(hash);
        } else {
            MapStore* e = *first;
            while (e->sameHash != nullptr && e->sameHash != entry) e = e->sameHash;
            if (e->sameHash == entry) e->sameHash = entry->sameHash;
        }
    }
    UnlinkNode(*m_hash, entry->node);
    entry->node = nullptr;
    entry->sameHash = nullptr;
}

bool CDS_Map::Add(const RValue* key, const RValue* value)
{
    const uint32_t hash = DsMapKeyHash(*key);
    if (FindHashed(key, hash) != nullptr) return false;
    Append(new MapStore(key, value), hash);  // owned by the table from here on
    return true;
}

bool CDS_Map::Add(const char* key, double real, const char* text)
{
    RValue k;
    QXSetString(&k, key);
    k.flags = 0;
    RValue v = RealValue(real);
    if (text != nullptr) {
        QXSetString(&v, text);
        v.flags = 0;
    }
    const bool added = Add(&k, &v);
    FREE_RValue(&k);
    FREE_RValue(&v);
    return added;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value)
{
    const uint32_t hash = DsMapKeyHash(*key);
    if (MapStore* e = FindHashed(key, hash)) {
        DsStore(&e->value, value);
        return true;
    }
    Append(new MapStore(key, value), hash);
    return false;
}

void CDS_Map::Set(const RValue* key, const RValue* value, RValue* previous)
{
    const uint32_t hash = DsMapKeyHash(*key);
    if (MapStore* e = FindHashed(key, hash)) {
        if (previous != nullptr) DsStore(previous, &e->value);
        DsStore(&e->key, key);
        DsStore(&e->value, value);
        return;
    }
    if (previous != nullptr) DsStore(previous, value);
    Append(new MapStore(key, value), hash);
}

bool CDS_Map::Delete(const RValue* key)
{
    MapStore* e = Find(key);
    if (e == nullptr) return false;
    Unlink(e);
    delete e;
    return true;
}

MapStore* CDS_Map::FindFirst() const
{
    for (int32_t b = 0; b <= m_hash->m_HashingMask; ++b)
        if (Node* n = m_hash->BucketFirst(b)) return n->m_pObj;
    return nullptr;
}

MapStore* CDS_Map::FindLast() const
{
    for (int32_t b = m_hash->m_HashingMask; b >= 0; --b)
        if (Node* n = m_hash->m_pHashingTable[b].m_pLast) return n->m_pObj;
    return nullptr;
}

MapStore* CDS_Map::NextInOrder(const MapStore* entry) const
{
    if (entry->node->m_pNext != nullptr) return entry->node->m_pNext->m_pObj;
    const int32_t mask = m_hash->m_HashingMask;
    for (int32_t b = static_cast<int32_t>(entry->node->m_ID & static_cast<uint32_t>(mask)) + 1; b <= mask; ++b)
        if (Node* n = m_hash->BucketFirst(b)) return n->m_pObj;
    return nullptr;
}

MapStore* CDS_Map::PreviousInOrder(const MapStore* entry) const
{
    if (entry->node->m_pPrev != nullptr) return entry->node->m_pPrev->m_pObj;
    const int32_t mask = m_hash->m_HashingMask;
    for (int32_t b = static_cast<int32_t>(entry->node->m_ID & static_cast<uint32_t>(mask)) - 1; b >= 0; --b)
        if (Node* n = m_hash->m_pHashingTable[b].m_pLast) return n->m_pObj;
    return nullptr;
}

MapStore* CDS_Map::FindByWalk(const RValue* key) const
{
    for (MapStore* e = FindFirst(); e != nullptr; e = NextInOrder(e)) {
        RValue stored = e->key;
        stored.kind &= MASK_KIND_RVALUE;
        if (QXCompareVal(*key, stored, theprec) == 0) return e;
    }
    return nullptr;
}

MapStore* CDS_Map::FindNext(const RValue* key) const
{
    // The hashed look-up finds the entry at once; a key that only compares
    // equal within the precision (another hash) is found by the walk.
    MapStore* e = Find(key);
    if (e == nullptr) e = FindByWalk(key);
    return e != nullptr ? NextInOrder(e) : nullptr;
}

MapStore* CDS_Map::FindPrevious(const RValue* key) const
{
    MapStore* e = Find(key);
    if (e == nullptr) e = FindByWalk(key);
    return e != nullptr ? PreviousInOrder(e) : nullptr;
}

void CDS_Map::Clear()
{
    if (busy) return;
    DS_AutoMutex lock;
    busy = true;
    ForEach([](MapStore& e) { DsDestroyNested(e.value); });
    m_hash->Clear(eDelete_Delete);
    m_index = std::make_unique<Index>();
    busy = false;
}

void CDS_Map::TakeContents(CDS_Map& other)
{
    // The old entries go without destroying what their marks name.
    ForEach([](MapStore& e) { e.value.kind &= ~kDsMarkBits; });
    m_hash->Clear(eDelete_Delete);
    m_index = std::make_unique<Index>();
    std::swap(m_hash, other.m_hash);
    std::swap(m_index, other.m_index);
}

void CDS_Map::Assign(const CDS_Map* source)
{
    if (source == this || source == nullptr) return;
    CDS_Map copy(BucketCount());
    const bool wasBusy = source->busy;
    source->busy = true;  // a nested chain back to the source copies as a number
    source->ForEach([&copy](MapStore& e) {
        RValue value;
        DsCopyCell(&value, e.value);
        auto* entry = new MapStore(&e.key, &value);
        FREE_RValue(&value);
        copy.Append(entry, e.node->m_ID);
    });
    source->busy = wasBusy;
    TakeContents(copy);
}

void CDS_Map::WriteToStream(CStream& stream, int depth) const
{
    stream.WriteInteger(402);
    stream.WriteInteger(Size());
    ForEach([&stream, depth](MapStore& e) {
        WriteValue(stream, e.key, depth + 1);
        WriteValue(stream, e.value, depth + 1);
    });
}

char* CDS_Map::WriteToString() const
{
    CStream stream;
    const bool wasBusy = busy;
    busy = true;  // a nested chain back to this map writes a number
    WriteToStream(stream, 0);
    busy = wasBusy;
    return DsStreamToText(stream);
}

bool CDS_Map::ReadFromStream(DsReader& reader)
{
    // Maps always read their values in the current layout.
    const int32_t header = reader.ReadI32();
    if (!reader.Failed() && header != 402 && header != 401) reader.Fail("its header is not one of this kind of structure");
    const int32_t count = reader.ReadCount(8);
    if (count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        RValue key, value;
        SET_Undefined(&key);
        SET_Undefined(&value);
        bool ok = ReadValue(key, reader, 0);
        if (ok && (key.kind & kDsMarkBits) != 0) {
            DsDestroyNested(key);
            reader.Fail("a key holds a nested structure");
            ok = false;
        }
        ok = ok && ReadValue(value, reader, 0);
        // Of two equal keys the first stays.
        if (ok && FindHashed(&key, DsMapKeyHash(key)) == nullptr) {
            Append(new MapStore(&key, &value), DsMapKeyHash(key));
        } else {
            DsDestroyNested(value);
        }
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (!ok) return false;
    }
    return true;
}

namespace {

int OldDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One field of the old form: [begin, end) of text. False for digits that
// are not upper-case hexadecimal, an odd count, or a real of more than 16.
bool OldField(const char* begin, const char* end, bool isText, RValue& out)
{
    const size_t digits = static_cast<size_t>(end - begin);
    if (digits % 2 != 0 || (!isText && digits > 16)) return false;
    std::string bytes;
    for (const char* p = begin; p < end; p += 2) {
        const int high = OldDigit(p[0]);
        const int low = OldDigit(p[1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    if (isText) {
        QXSetString(&out, bytes.c_str());
        out.flags = 0;
        return true;
    }
    // Most significant byte first; missing low bytes are 0.
    uint64_t bits = 0;
    for (size_t i = 0; i < bytes.size(); ++i) bits |= uint64_t{static_cast<uint8_t>(bytes[i])} << (56 - 8 * i);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    out = RealValue(d);
    return true;
}

const char* FieldEnd(const char* p)
{
    while (*p != '\0' && *p != ',' && *p != ':') ++p;
    return p;
}

}  // namespace

bool CDS_Map::ReadOldForm(const char* text, const char** problem)
{
    const char* p = text;
    for (;;) {
        const int type = *p - '0';
        if (type < 0 || type > 3 || p[1] == '\0') {
            *problem = "an entry of the old form has no type digit";
            return false;
        }
        p += 2;  // the digit and its separator
        const char* keyEnd = FieldEnd(p);
        if (*keyEnd == '\0') {
            *problem = "an entry of the old form has no value";
            return false;
        }
        RValue key, value;
        SET_Undefined(&key);
        SET_Undefined(&value);
        const bool keyOk = OldField(p, keyEnd, (type & 1) != 0, key);
        p = keyEnd + 1;
        const char* valueEnd = FieldEnd(p);
        const bool valueOk = keyOk && OldField(p, valueEnd, (type & 2) != 0, value);
        // Appended as it stands: a repeated key gives two entries.
        if (valueOk) Append(new MapStore(&key, &value), DsMapKeyHash(key));
        FREE_RValue(&key);
        FREE_RValue(&value);
        if (!valueOk) {
            *problem = "a field of the old form is not whole hexadecimal";
            return false;
        }
        p = valueEnd;
        if (*p == '\0' || p[1] == '\0') return true;
        ++p;
    }
}

bool CDS_Map::ReadFromString(const char* text, bool /*legacy*/)
{
    if (text == nullptr) return false;
    CDS_Map fresh(BucketCount());
    const char* problem = nullptr;
    bool ok;
    if (std::strlen(text) < 2) {
        problem = "it is too short";
        ok = false;
    } else if (text[1] == ':') {
        ok = fresh.ReadOldForm(text, &problem);
    } else {
        CStream stream;
        DsTextToStream(text, stream);
        DsReader reader(stream);
        ok = fresh.ReadFromStream(reader);
        problem = reader.Problem();
    }
    if (!ok) {
        DsReportRefused("map", problem);
        return false;
    }
    Clear();
    TakeContents(fresh);
    return true;
}
