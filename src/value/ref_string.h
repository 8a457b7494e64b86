#pragma once
// Reference-counted strings, the plain text helpers and the text builder.
//
// A string value points to a record that holds its text; values share the
// record and each holds one reference. A record never changes once made.
// The record itself comes from the general new (its text block from the
// memory manager) and deletes itself when its last reference is dropped;
// the values that hold references are its owners.
#include <atomic>
#include <cstdint>

struct RValue;
class QXRValue;

template <typename T>
struct _RefThing;

template <>
struct _RefThing<const char*> {
    const char* m_thing;                // memory-manager block, or null
    std::atomic<int32_t> m_refCount;    // atomic: see the thread note in rvalue.h
    int32_t m_size;                     // text length when made; 0 for no text
    std::atomic<uint64_t> m_hint{0};    // see hint()

    // A new record holding a copy of text (null stays null), one reference.
    static _RefThing* assign(const char* text);

    void inc() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one frees the text and the record.
    void dec()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy();
    }
    const char* get() const { return m_thing; }
    int size() const { return m_size; }

    // Where a keyed container last found or stored its entry for this text,
    // as that container encodes it (0: nowhere yet). Only a hint: the
    // container checks the entry it names before using it. Read and written
    // whole, so threads that race on it leave one hint or the other.
    uint64_t hint() const { return m_hint.load(std::memory_order_relaxed); }
    void setHint(uint64_t hint) { m_hint.store(hint, std::memory_order_relaxed); }

private:
    _RefThing(const char* text, int32_t size) : m_thing(text), m_refCount(1), m_size(size) {}
    void destroy();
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
