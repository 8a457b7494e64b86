#pragma once
// Reference-counted strings, the plain text helpers and the text builder.
//
// A string value points to a record that holds its text; values share the
// record and each holds one reference. What a record reads as never changes
// once it is shared. The record and its text block come from the memory manager;
// the record deletes itself when its last reference is dropped; the values
// that hold references are its owners.
//
// A text held only by the code appending to it (one reference) grows where
// it is: its block, made with room to spare, takes the new bytes, and its
// character count, when known, stays known. Every other append to a long
// text makes a pending join: a record that holds its left and right records
// and their total length, and joins them into one block only when its text
// is first read (get()). A join reads as its
// left text followed by its right one from the start. When the records
// below a join are held by nothing else, the join reuses their block, which
// was made with room to spare, and writes only the new bytes: building a
// text by appending copies each byte about once. Joins are made and read on
// the main thread only (see the thread note in rvalue.h); a worker thread
// may drop the last reference of one.
#include <atomic>
#include <cstddef>
#include <cstdint>

struct RValue;
class QXRValue;

template <typename T>
struct _RefThing;

template <>
struct _RefThing<const char*> {
    // The text (a memory-manager block, or null for no text); for a pending
    // join, its left record.
    mutable const char* m_thing;
    std::atomic<int32_t> m_refCount;    // atomic: see the thread note in rvalue.h
    int32_t m_size;                     // text length; 0 for no text
    // see hint(); for a pending join, its right record
    mutable std::atomic<uint64_t> m_hint{0};
    mutable int32_t m_chars = 0;        // characters (see Chars()), when kCharsKnown
    mutable uint32_t m_state = 0;       // the k... bits below

    static constexpr uint32_t kJoin = 1;        // a pending join
    static constexpr uint32_t kRoomy = 2;       // a block with room, its capacity in front
    static constexpr uint32_t kCharsKnown = 4;  // m_chars counted
    static constexpr uint32_t kCharsEnd = 8;    // the last character is whole

    // A new record holding a copy of text (null stays null), one reference.
    static _RefThing* assign(const char* text);

    static void* operator new(size_t size);
    static void operator delete(void* record);

    void inc() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the text and the record.
    void dec()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }
    const char* get() const
    {
        if (m_state & kJoin) flatten();
        return m_thing;
    }
    int size() const { return m_size; }
    // Characters as utf8_strlen counts them, worked out once per record and
    // added up over joins without reading their texts.
    int chars() const;

    // Where a keyed container last found or stored its entry for this text,
    // as that container encodes it (0: nowhere yet). Only a hint: the
    // container checks the entry it names before using it. Read and written
    // whole, so threads that race on it leave one hint or the other.
    uint64_t hint() const { return (m_state & kJoin) ? 0 : m_hint.load(std::memory_order_relaxed); }
    void setHint(uint64_t hint)
    {
        if (!(m_state & kJoin)) m_hint.store(hint, std::memory_order_relaxed);
    }

private:
    _RefThing(const char* text, int32_t size) : m_thing(text), m_refCount(1), m_size(size) {}
    void destroy();
    void flatten() const;
    friend _RefThing* RefString_Concat(_RefThing* left, _RefThing* right);
};
using RefString = _RefThing<const char*>;

// Makes value a string value with a new record holding a copy of text,
// after releasing what it held (kinds 1 to 4); flags become 0. Returns value.
RValue* QXCreateString(RValue* value, const char* text);
// The same string, stored without releasing anything and without touching
// the flags word: for a fresh value or a cleared slot.
RValue* QXSetString(RValue* value, const char* text);
// Makes value a string value sharing record (one more reference), after
// releasing what it held; flags become 0.
RValue* QXCreateString(RValue* value, RefString* record);

// Plain texts. Each result is a memory-manager block for QXStrFree.
// A zero-filled copy of text; null for a null text.
char* QXStrDup(const char* text);
// a followed by b in a new block; a copy of the other when one is null,
// null when both are.
char* QXZVL_AddString(const char* a, const char* b);
void QXStrFree(const char* text);
// Bytes before the first zero within the first n bytes, or n.
int QXstrnlen(const char* text, int n);
// Writes value in radix 2..36 (lower-case letters, leading "-" when
// negative) into buffer, which holds at least 34 bytes; any other radix
// writes the empty text. Returns buffer.
char* _itoa(int value, char* buffer, int radix);

// A growable text for composing messages. The text is zero-terminated after
// every append and is read directly through m_pText (null before the first
// append). Local to one thread.
class QXStrBuilder {
public:
    QXStrBuilder() = default;
    ~QXStrBuilder();
    QXStrBuilder(const QXStrBuilder&) = delete;
    QXStrBuilder& operator=(const QXStrBuilder&) = delete;

    // Makes room for n more bytes and returns the end of the text. Grows by
    // half: (capacity, or n when empty) * 3 / 2, or (n + length) * 3 / 2
    // when that is still too small.
    char* ensureSpace(int n);

    QXStrBuilder& operator<<(const char* text);  // null appends nothing
    QXStrBuilder& operator<<(int value);         // decimal
    QXStrBuilder& operator<<(const QXRValue& value);  // the value's text

    char* m_pText = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;

private:
    void append(const char* text, int length);
};
