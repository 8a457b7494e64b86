#include "value/ref_string.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "value/conversion.h"
#include "value/memory_manager.h"
#include "value/ref_string_build.h"
#include "value/rvalue.h"

namespace {

// A memory-manager copy of text (length bytes and a zero); null stays null.
char* CopyText(const char* text, size_t length)
{
    if (text == nullptr) return nullptr;
    char* copy = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, true));
    std::memcpy(copy, text, length);
    return copy;
}

}  // namespace

// A record is one 32-byte item of the memory manager's buckets: the same
// memory the general allocator spent on the 24-byte record it had before.
static_assert(sizeof(RefString) == 32);

namespace {

// A left text shorter than this is joined at once: copying it costs less
// than the join record.
constexpr int32_t kJoinFrom = 64;

// A block with room to spare keeps its capacity (text bytes, without the
// terminating zero) in the 8 bytes in front of the text.
constexpr size_t kRoomHeader = 8;

int64_t RoomOf(const char* text)
{
    int64_t room;
    std::memcpy(&room, text - kRoomHeader, sizeof room);
    return room;
}

// A block for a text of length bytes with room for half as much again.
char* MakeRoomy(size_t length)
{
    size_t room = length + length / 2 + 64;
    if (room > INT32_MAX) room = length;
    char* block = static_cast<char*>(MemoryManager::Alloc(kRoomHeader + room + 1, __FILE__, __LINE__, false));
    const auto stored = static_cast<int64_t>(room);
    std::memcpy(block, &stored, sizeof stored);
    return block + kRoomHeader;
}

// Characters as utf8_strlen counts them in n bytes without a zero; *whole is
// false when the last one is cut short by the end, so that the next text's
// bytes would be read into it.
int32_t CountChars(const char* text, size_t n, bool* whole)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    int32_t count = 0;
    size_t i = 0;
    *whole = true;
    // Runs of plain ASCII eight bytes at a time.
    while (i + 8 <= n) {
        uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        if ((word & 0x8080808080808080u) != 0) break;
        count += 8;
        i += 8;
    }
    while (i < n) {
        const unsigned lead = p[i];
        const size_t need = lead < 0x80 ? 1 : (lead & 0x20) ? 3 : 2;
        ++count;
        if (i + need > n) {
            *whole = false;
            break;
        }
        i += need;
    }
    return count;
}

RefString* LeftOf(const RefString* join)
{
    return reinterpret_cast<RefString*>(const_cast<char*>(join->m_thing));
}

RefString* RightOf(const RefString* join)
{
    return reinterpret_cast<RefString*>(static_cast<uintptr_t>(join->m_hint.load(std::memory_order_relaxed)));
}

}  // namespace

void* RefString::operator new(size_t size)
{
    return MemoryManager::Alloc(size, __FILE__, __LINE__, false);
}

void RefString::operator delete(void* record)
{
    MemoryManager::Free(record);
}

RefString* RefString::assign(const char* text)
{
    if (text == nullptr) return new RefString(nullptr, 0);
    return RefString_FromBytes(text, std::strlen(text));
}

RefString* RefString_FromBytes(const char* text, size_t length)
{
    if (text == nullptr) return RefString::assign(nullptr);
    char* block = nullptr;
    RefString* record = RefString_Make(length, &block);
    std::memcpy(block, text, length);
    return record;
}

RefString* RefString_Make(size_t length, char** text)
{
    // The record's length field is 32-bit; a text of 2 GiB or more is beyond
    // anything the runtime makes, and would make every length wrong.
    if (length > INT32_MAX) std::abort();
    // Not cleared: the caller writes every byte, and clearing a long text
    // first would touch it twice.
    char* block = static_cast<char*>(MemoryManager::Alloc(length + 1, __FILE__, __LINE__, false));
    block[length] = '\0';
    *text = block;
    // Owned by its reference count: the last dec() deletes it. Made empty,
    // then given the block before anything else can see it.
    RefString* record = RefString::assign(nullptr);
    record->m_thing = block;
    record->m_size = static_cast<int32_t>(length);
    return record;
}

RefString* RefString_Join(const RefString* left, const RefString* right)
{
    const size_t la = left != nullptr && left->get() != nullptr ? static_cast<size_t>(left->size()) : 0;
    const size_t lb = right != nullptr && right->get() != nullptr ? static_cast<size_t>(right->size()) : 0;
    char* block = nullptr;
    RefString* record = RefString_Make(la + lb, &block);
    if (la != 0) std::memcpy(block, left->get(), la);
    if (lb != 0) std::memcpy(block + la, right->get(), lb);
    return record;
}

RefString* RefString_Concat(RefString* left, RefString* right)
{
    if (left != nullptr) left->inc();
    if (right != nullptr) right->inc();
    return RefString_ConcatTaking(left, right);
}

RefString* RefString_ConcatTaking(RefString* left, RefString* right)
{
    // A join's size is its whole length, so nothing here reads a text.
    const int64_t la = left != nullptr ? left->m_size : 0;
    const int64_t lb = right != nullptr ? right->m_size : 0;
    if (la + lb > INT32_MAX) std::abort();
    if (la == 0 && lb != 0) {
        if (left != nullptr) left->dec();
        return right;
    }
    if (lb == 0 && la != 0) {
        if (right != nullptr) right->dec();
        return left;
    }
    // Nothing else can see a left text held only by the caller: it grows
    // where it is.
    if (RefString_AppendUnique(left, right)) {
        right->dec();
        return left;
    }
    // The right record is never a join, so a chain of joins runs down its
    // left side only, and is walked there without recursion. The join
    // keeps the references taken.
    if (la >= kJoinFrom && !(right->m_state & RefString::kJoin)) {
        RefString* join = RefString::assign(nullptr);
        join->m_thing = reinterpret_cast<const char*>(left);
        join->m_size = static_cast<int32_t>(la + lb);
        join->m_hint.store(reinterpret_cast<uintptr_t>(right), std::memory_order_relaxed);
        join->m_state = RefString::kJoin;
        return join;
    }
    RefString* joined = RefString_Join(left, right);
    if (left != nullptr) left->dec();
    if (right != nullptr) right->dec();
    return joined;
}

namespace {

// Appends lb bytes at add to left, which the caller alone holds and which
// is long or growing already; rightChars (-1: count them here when needed)
// and rightEnd describe the added text's characters.
void AppendOwned(RefString* left, const char* add, size_t lb, int32_t rightChars, bool rightEnd)
{
    // A text counted before (its length read as it grows) stays counted:
    // only the new part is counted. Any other is counted when first asked.
    constexpr uint32_t kCounted = RefString::kCharsKnown | RefString::kCharsEnd;
    int32_t chars = 0;
    uint32_t counted = 0;
    if ((left->m_state & kCounted) == kCounted) {
        if (rightChars < 0) rightChars = CountChars(add, lb, &rightEnd);
        chars = left->m_chars + rightChars;
        counted = RefString::kCharsKnown | (rightEnd ? RefString::kCharsEnd : 0u);
    }
    const char* text = left->get();  // a pending join made whole
    const auto la = static_cast<size_t>(left->m_size);
    const size_t total = la + lb;
    char* block = const_cast<char*>(text);
    if (text == nullptr || !(left->m_state & RefString::kRoomy) || RoomOf(text) < static_cast<int64_t>(total)) {
        block = MakeRoomy(total);
        if (la != 0) std::memcpy(block, text, la);
        if (text != nullptr) MemoryManager::Free((left->m_state & RefString::kRoomy) ? text - kRoomHeader : text);
        left->m_thing = block;
    }
    std::memcpy(block + la, add, lb);
    block[total] = '\0';
    left->m_size = static_cast<int32_t>(total);
    left->m_hint.store(0, std::memory_order_relaxed);
    left->m_chars = chars;
    left->m_state = (left->m_state & ~(kCounted | RefString::kJoin)) | RefString::kRoomy | counted;
}

// Whether left may grow in place by lb bytes: the caller holds the only
// reference, the sum stays below 2 GiB, and the text is long or growing
// already (a short sum is joined into a block of its size: most such sums
// are kept, not appended to again).
bool GrowsInPlace(const RefString* left, int64_t lb)
{
    return left != nullptr && left->m_refCount.load(std::memory_order_acquire) == 1 &&
           int64_t{left->m_size} + lb <= INT32_MAX && (left->m_size >= kJoinFrom || (left->m_state & RefString::kRoomy));
}

}  // namespace

bool RefString_AppendUnique(RefString* left, const RefString* right)
{
    if (right == nullptr || left == right || !GrowsInPlace(left, right->m_size)) return false;
    const char* add = right->m_size != 0 ? right->get() : nullptr;
    if (add == nullptr) return true;
    // The added record keeps its count for the next append of it.
    const bool counted = (left->m_state & RefString::kCharsKnown) != 0;
    const int32_t rightChars = counted ? right->chars() : -1;
    AppendOwned(left, add, static_cast<size_t>(right->m_size), rightChars,
                (right->m_state & RefString::kCharsEnd) != 0);
    return true;
}

bool RefString_AppendBytesUnique(RefString* left, const char* text, size_t length)
{
    if (length > INT32_MAX || !GrowsInPlace(left, static_cast<int64_t>(length))) return false;
    if (length != 0 && text != nullptr) AppendOwned(left, text, length, -1, true);
    return true;
}

void RefString::flatten() const
{
    // The right records down the chain, last first, and the whole text at
    // its bottom; sole while every record below this one is held only by
    // the one above it, so that nothing else can see their blocks.
    std::vector<const RefString*> pieces;
    const RefString* base = this;
    bool sole = true;
    while (base->m_state & kJoin) {
        pieces.push_back(RightOf(base));
        base = LeftOf(base);
        if (base->m_refCount.load(std::memory_order_acquire) != 1) sole = false;
    }
    size_t at = base->m_thing != nullptr ? static_cast<size_t>(base->m_size) : 0;
    char* block = nullptr;
    if (sole && (base->m_state & kRoomy) && RoomOf(base->m_thing) >= m_size) {
        // The bottom record goes with the chain below; its block stays.
        block = const_cast<char*>(base->m_thing);
        base->m_thing = nullptr;
        base->m_state &= ~kRoomy;
    } else {
        block = MakeRoomy(static_cast<size_t>(m_size));
        if (at != 0) std::memcpy(block, base->m_thing, at);
    }
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        const auto n = static_cast<size_t>((*piece)->m_size);
        if (n != 0) std::memcpy(block + at, (*piece)->m_thing, n);
        at += n;
    }
    block[at] = '\0';
    RefString* left = LeftOf(this);
    RefString* right = RightOf(this);
    m_thing = block;
    m_hint.store(0, std::memory_order_relaxed);
    m_state = (m_state & ~kJoin) | kRoomy;
    right->dec();
    left->dec();
}

int RefString::chars() const
{
    if (m_state & kCharsKnown) return m_chars;
    if (m_state & kJoin) {
        // A text read after every append: both halves are counted already.
        const RefString* left = LeftOf(this);
        const RefString* right = RightOf(this);
        if ((left->m_state & (kCharsKnown | kCharsEnd)) == (kCharsKnown | kCharsEnd) &&
            (right->m_state & kCharsKnown)) {
            m_chars = left->m_chars + right->m_chars;
            m_state |= kCharsKnown | (right->m_state & kCharsEnd);
            return m_chars;
        }
    }
    // Down the left side to a record whose count is known or which holds
    // its text; then back up, adding each right record's count while the
    // text below ends on a whole character.
    std::vector<const RefString*> chain;
    const RefString* bottom = this;
    while ((bottom->m_state & (kCharsKnown | kJoin)) == kJoin) {
        chain.push_back(bottom);
        bottom = LeftOf(bottom);
    }
    const auto count = [](const RefString* flat) {
        bool whole = true;
        const char* text = flat->get();
        flat->m_chars = text != nullptr ? CountChars(text, static_cast<size_t>(flat->m_size), &whole) : 0;
        flat->m_state |= kCharsKnown | (whole ? kCharsEnd : 0u);
    };
    if (!(bottom->m_state & kCharsKnown)) count(bottom);
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
        const RefString* join = *at;
        const RefString* left = LeftOf(join);
        const RefString* right = RightOf(join);
        if (!(left->m_state & kCharsEnd)) {
            // A character runs across the seam: count the joined text.
            count(join);
            continue;
        }
        if (!(right->m_state & kCharsKnown)) count(right);
        join->m_chars = left->m_chars + right->m_chars;
        join->m_state |= kCharsKnown | (right->m_state & kCharsEnd);
    }
    return m_chars;
}

void RefString::destroy()
{
    // A chain of joins is released down its left side in a loop, so that a
    // long one cannot exhaust the stack.
    RefString* record = this;
    while (record != nullptr) {
        RefString* next = nullptr;
        if (record->m_state & kJoin) {
            RefString* left = LeftOf(record);
            RightOf(record)->dec();
            if (left->m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) next = left;
        } else if (record->m_state & kRoomy) {
            MemoryManager::Free(record->m_thing - kRoomHeader);
        } else {
            MemoryManager::Free(record->m_thing);
        }
        delete record;
        record = next;
    }
}

RValue* QXCreateString(RValue* value, const char* text)
{
    // The record is made before the old payload is released: text may be
    // the very text that value holds.
    RefString* record = RefString::assign(text);
    FREE_RValue(value);
    value->flags = 0;
    value->kind = VALUE_STRING;
    value->v64 = 0;
    value->pRefString = record;
    return value;
}

RValue* QXSetString(RValue* value, const char* text)
{
    value->v64 = 0;
    value->pRefString = RefString::assign(text);
    value->kind = VALUE_STRING;
    return value;
}

RValue* QXCreateString(RValue* value, RefString* record)
{
    // Referenced before the release, in case value holds the last reference.
    if (record != nullptr) record->inc();
    FREE_RValue(value);
    value->flags = 0;
    value->kind = VALUE_STRING;
    value->v64 = 0;
    value->pRefString = record;
    return value;
}

char* QXStrDup(const char* text)
{
    if (text == nullptr) return nullptr;
    return CopyText(text, std::strlen(text));
}

char* QXZVL_AddString(const char* a, const char* b)
{
    if (a == nullptr) return QXStrDup(b);
    if (b == nullptr) return QXStrDup(a);
    size_t la = std::strlen(a);
    size_t lb = std::strlen(b);
    char* joined = static_cast<char*>(MemoryManager::Alloc(la + lb + 1, __FILE__, __LINE__, true));
    std::memcpy(joined, a, la);
    std::memcpy(joined + la, b, lb);
    return joined;
}

void QXStrFree(const char* text)
{
    MemoryManager::Free(text);
}

int QXstrnlen(const char* text, int n)
{
    if (text == nullptr || n <= 0) return 0;
    const void* zero = std::memchr(text, 0, static_cast<size_t>(n));
    return zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - text) : n;
}

char* _itoa(int value, char* buffer, int radix)
{
    // Indexed by 35 + (value % radix): the remainder keeps the sign of the
    // value, so negative values need no negation and INT_MIN works.
    static const char kDigits[] =
        "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    static_assert(sizeof(kDigits) == 72, "71 digits and a zero");

    char* p = buffer;
    if (radix >= 2 && radix <= 36) {
        int rest = value;
        do {
            int quotient = rest / radix;
            *p++ = kDigits[35 + (rest - quotient * radix)];
            rest = quotient;
        } while (rest != 0);
        if (value < 0) *p++ = '-';
    }
    *p = '\0';
    std::reverse(buffer, p);
    return buffer;
}

QXStrBuilder::~QXStrBuilder()
{
    QXFree(m_pText);
    m_pText = nullptr;
    m_capacity = 0;
    m_length = 0;
}

char* QXStrBuilder::ensureSpace(int n)
{
    if (m_capacity - m_length - 1 < n) {
        // Computed in 64 bits so that a huge request cannot wrap the size.
        int64_t needed = int64_t{n} + m_length;
        int64_t grown = (m_capacity != 0 ? int64_t{m_capacity} : int64_t{n}) * 3 / 2;
        if (grown < needed) grown = needed * 3 / 2;
        if (grown > INT32_MAX) grown = needed;
        if (grown > INT32_MAX) std::abort();
        char* block = static_cast<char*>(QXAlloc(static_cast<size_t>(grown)));
        if (m_pText != nullptr) std::memcpy(block, m_pText, static_cast<size_t>(m_capacity));
        QXFree(m_pText);
        m_pText = block;
        m_capacity = static_cast<int32_t>(grown);
    }
    return m_pText + m_length;
}

void QXStrBuilder::append(const char* text, int length)
{
    char* end = ensureSpace(length + 1);
    std::memcpy(end, text, static_cast<size_t>(length) + 1);
    m_length += length;
}

QXStrBuilder& QXStrBuilder::operator<<(const char* text)
{
    if (text == nullptr) return *this;
    size_t length = std::strlen(text);
    if (length >= INT32_MAX) std::abort();
    append(text, static_cast<int>(length));
    return *this;
}

QXStrBuilder& QXStrBuilder::operator<<(int value)
{
    char digits[34];
    _itoa(value, digits, 10);
    append(digits, static_cast<int>(std::strlen(digits)));
    return *this;
}

QXStrBuilder& QXStrBuilder::operator<<(const QXRValue& value)
{
    int capacity = 256;
    char* buffer = static_cast<char*>(MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = buffer;
    STRING_RValue(&cursor, &buffer, &capacity, &value);
    append(buffer, static_cast<int>(cursor - buffer));
    MemoryManager::Free(buffer);
    return *this;
}
