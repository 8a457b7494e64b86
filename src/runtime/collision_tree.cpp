#include "runtime/collision_tree.h"

#include <algorithm>
#include <cstddef>

#include "room/room.h"
#include "runtime/instance.h"
#include "runtime/object.h"
#include "runtime/options.h"

// ---------------------------------------------------------------------------
// The R-tree

template <typename DATA, typename ELEM, typename REAL, int MAXNODES, int MINNODES>
struct RTree<DATA, ELEM, REAL, MAXNODES, MINNODES>::PartitionVars {
    int partition[MAXNODES + 1];
    int total;
    int minFill;
    int groupCount[2];
    Rect cover[2];
    REAL area[2];
    Branch buffer[MAXNODES + 1];
    int bufferCount;
    Rect coverAll;
    REAL coverAllArea;
};

namespace {

template <typename Rect>
Rect Combine(const Rect& a, const Rect& b)
{
    return Rect{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

}  // namespace

#define RTREE_TEMPLATE template <typename DATA, typename ELEM, typename REAL, int MAXNODES, int MINNODES>
#define RTREE_QUAL RTree<DATA, ELEM, REAL, MAXNODES, MINNODES>

RTREE_TEMPLATE
RTREE_QUAL::RTree(int blockSize) : m_blockSize(blockSize > 0 ? blockSize : 1)
{
    m_blocks.push_back(std::make_unique<Node[]>(static_cast<size_t>(m_blockSize)));
    m_root = AllocNode();
    m_root->level = 0;
}

RTREE_TEMPLATE
RTREE_QUAL::~RTree() = default;

RTREE_TEMPLATE
typename RTREE_QUAL::Node* RTREE_QUAL::AllocNode()
{
    Node* node;
    if (m_freeList != nullptr) {
        node = m_freeList;
        m_freeList = node->branch[0].child;
    } else {
        if (m_usedInBlock == m_blockSize) {
            if (++m_block == m_blocks.size())
                m_blocks.push_back(std::make_unique<Node[]>(static_cast<size_t>(m_blockSize)));
            m_usedInBlock = 0;
        }
        node = &m_blocks[m_block][static_cast<size_t>(m_usedInBlock++)];
    }
    node->count = 0;
    node->level = -1;
    ++m_nodesInUse;
    return node;
}

RTREE_TEMPLATE
void RTREE_QUAL::FreeNode(Node* node)
{
    node->branch[0].child = m_freeList;
    m_freeList = node;
    --m_nodesInUse;
}

RTREE_TEMPLATE
typename RTREE_QUAL::Rect RTREE_QUAL::NodeCover(const Node* node)
{
    if (node->count == 0) return Rect{0, 0, 0, 0};
    Rect cover = node->branch[0].rect;
    for (int i = 1; i < node->count; ++i) cover = Combine(cover, node->branch[i].rect);
    return cover;
}

RTREE_TEMPLATE
REAL RTREE_QUAL::Area(const Rect& r)
{
    return (static_cast<REAL>(r.x2) - static_cast<REAL>(r.x1)) * (static_cast<REAL>(r.y2) - static_cast<REAL>(r.y1));
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRect(const Branch& branch, int level)
{
    if (level == 0) ++m_count;
    return InsertBranch(branch, level);
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertBranch(const Branch& branch, int level)
{
    Node* newNode = nullptr;
    if (!InsertRectRec(branch, m_root, &newNode, level)) return false;
    // The root split: a new root one level up holds both halves.
    Node* newRoot = AllocNode();
    newRoot->level = m_root->level + 1;
    Branch half{};
    half.rect = NodeCover(m_root);
    half.child = m_root;
    AddBranch(&half, newRoot, nullptr);
    half.rect = NodeCover(newNode);
    half.child = newNode;
    AddBranch(&half, newRoot, nullptr);
    m_root = newRoot;
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level)
{
    if (node->level > level) {
        // Descend where the box grows least; on a tie the smaller box, and
        // on a full tie the earliest branch.
        int best = 0;
        REAL bestIncrease = 0;
        REAL bestArea = 0;
        for (int i = 0; i < node->count; ++i) {
            const REAL area = Area(node->branch[i].rect);
            const REAL increase = Area(Combine(branch.rect, node->branch[i].rect)) - area;
            if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
                best = i;
                bestIncrease = increase;
                bestArea = area;
            }
        }
        Node* otherNode = nullptr;
        Branch& chosen = node->branch[best];
        if (!InsertRectRec(branch, chosen.child, &otherNode, level)) {
            chosen.rect = Combine(branch.rect, chosen.rect);
            return false;
        }
        chosen.rect = NodeCover(chosen.child);
        Branch half{};
        half.rect = NodeCover(otherNode);
        half.child = otherNode;
        return AddBranch(&half, node, newNode);
    }
    if (node->level == level) return AddBranch(&branch, node, newNode);
    return false;
}

RTREE_TEMPLATE
bool RTREE_QUAL::AddBranch(const Branch* branch, Node* node, Node** newNode)
{
    if (node->count < MAXNODES) {
        node->branch[node->count++] = *branch;
        return false;
    }
    SplitNode(node, branch, newNode);
    return true;
}

RTREE_TEMPLATE
void RTREE_QUAL::SplitNode(Node* node, const Branch* branch, Node** newNode)
{
    PartitionVars vars;
    for (int i = 0; i < MAXNODES; ++i) vars.buffer[i] = node->branch[i];
    vars.buffer[MAXNODES] = *branch;
    vars.bufferCount = MAXNODES + 1;
    vars.coverAll = vars.buffer[0].rect;
    for (int i = 1; i < vars.bufferCount; ++i) vars.coverAll = Combine(vars.coverAll, vars.buffer[i].rect);
    vars.coverAllArea = Area(vars.coverAll);

    ChoosePartition(&vars, MINNODES);

    Node* second = AllocNode();
    second->level = node->level;
    node->count = 0;
    for (int i = 0; i < vars.total; ++i)
        AddBranch(&vars.buffer[i], vars.partition[i] == 0 ? node : second, nullptr);
    if (newNode != nullptr) *newNode = second;
}

RTREE_TEMPLATE
void RTREE_QUAL::Classify(int index, int group, PartitionVars* vars)
{
    vars->partition[index] = group;
    const Rect& rect = vars->buffer[index].rect;
    vars->cover[group] = vars->groupCount[group] == 0 ? rect : Combine(rect, vars->cover[group]);
    vars->area[group] = Area(vars->cover[group]);
    ++vars->groupCount[group];
}

RTREE_TEMPLATE
void RTREE_QUAL::PickSeeds(PartitionVars* vars)
{
    REAL area[MAXNODES + 1];
    for (int i = 0; i < vars->total; ++i) area[i] = Area(vars->buffer[i].rect);
    REAL worst = -1 - vars->coverAllArea;
    int seed0 = 0, seed1 = 1;
    bool chosen = false;
    for (int i = 0; i < vars->total - 1; ++i) {
        for (int j = i + 1; j < vars->total; ++j) {
            const REAL waste = Area(Combine(vars->buffer[i].rect, vars->buffer[j].rect)) - area[i] - area[j];
            if (waste > worst || (!chosen && waste == worst)) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                chosen = true;
            }
        }
    }
    Classify(seed0, 0, vars);
    Classify(seed1, 1, vars);
}

RTREE_TEMPLATE
void RTREE_QUAL::ChoosePartition(PartitionVars* vars, int minFill)
{
    vars->total = vars->bufferCount;
    vars->minFill = minFill;
    vars->groupCount[0] = vars->groupCount[1] = 0;
    vars->area[0] = vars->area[1] = 0;
    for (int i = 0; i < vars->total; ++i) vars->partition[i] = -1;

    PickSeeds(vars);

    const int limit = vars->total - vars->minFill;
    while (vars->groupCount[0] + vars->groupCount[1] < vars->total && vars->groupCount[0] < limit &&
           vars->groupCount[1] < limit) {
        REAL biggestDiff = -1;
        int chosen = -1, betterGroup = 0;
        for (int i = 0; i < vars->total; ++i) {
            if (vars->partition[i] != -1) continue;
            const Rect& rect = vars->buffer[i].rect;
            const REAL growth0 = Area(Combine(rect, vars->cover[0])) - vars->area[0];
            const REAL growth1 = Area(Combine(rect, vars->cover[1])) - vars->area[1];
            REAL diff = growth1 - growth0;
            int group = 0;
            if (!(diff >= 0)) {
                group = 1;
                diff = -diff;
            }
            if (chosen < 0 || diff > biggestDiff) {
                biggestDiff = diff;
                chosen = i;
                betterGroup = group;
            } else if (diff == biggestDiff && vars->groupCount[group] < vars->groupCount[betterGroup]) {
                chosen = i;
                betterGroup = group;
            }
        }
        Classify(chosen, betterGroup, vars);
    }

    if (vars->groupCount[0] + vars->groupCount[1] < vars->total) {
        const int group = vars->groupCount[0] >= limit ? 1 : 0;
        for (int i = 0; i < vars->total; ++i)
            if (vars->partition[i] == -1) Classify(i, group, vars);
    }
}

RTREE_TEMPLATE
void RTREE_QUAL::Remove(const ELEM* min, const ELEM* max, const DATA& instance, bool searchAll)
{
    Rect rect{min[0], min[1], max[0], max[1]};
    if (!RemoveRect(&rect, instance)) {
        --m_count;
        return;
    }
    if (!searchAll) return;
    // A stale box (moved without its entry being renewed): the cover of
    // the root reaches every entry.
    Rect all = NodeCover(m_root);
    if (!RemoveRect(&all, instance)) --m_count;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRect(Rect* rect, const DATA& instance)
{
    std::vector<Node*>& reinsert = m_reinsert;
    reinsert.clear();
    if (RemoveRectRec(rect, instance, m_root, reinsert)) return true;
    // Underfull nodes left the tree: their branches go back in at their
    // level, the most recently removed node first.
    for (auto it = reinsert.rbegin(); it != reinsert.rend(); ++it) {
        Node* node = *it;
        for (int i = 0; i < node->count; ++i) InsertBranch(node->branch[i], node->level);
        FreeNode(node);
    }
    if (m_root->count == 1 && !m_root->IsLeaf()) {
        Node* child = m_root->branch[0].child;
        FreeNode(m_root);
        m_root = child;
    }
    return false;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveRectRec(Rect* rect, const DATA& instance, Node* node, std::vector<Node*>& reinsert)
{
    if (node->IsLeaf()) {
        for (int i = 0; i < node->count; ++i) {
            if (node->branch[i].instance == instance) {
                node->branch[i] = node->branch[node->count - 1];
                --node->count;
                return false;
            }
        }
        return true;
    }
    for (int i = 0; i < node->count; ++i) {
        if (!Overlap(*rect, node->branch[i].rect)) continue;
        Node* child = node->branch[i].child;
        if (RemoveRectRec(rect, instance, child, reinsert)) continue;
        if (child->count >= MINNODES) {
            node->branch[i].rect = NodeCover(child);
        } else {
            reinsert.push_back(child);
            node->branch[i] = node->branch[node->count - 1];
            --node->count;
        }
        return false;
    }
    return true;
}

RTREE_TEMPLATE
bool RTREE_QUAL::Search(const Rect& rect, int& found, Callback callback, void* context)
{
    return SearchRec(m_root, rect, found, callback, context);
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchRec(const Node* node, const Rect& rect, int& found, Callback callback, void* context)
{
    if (!node->IsLeaf()) {
        for (int i = 0; i < node->count; ++i)
            if (Overlap(rect, node->branch[i].rect) && !SearchRec(node->branch[i].child, rect, found, callback, context))
                return false;
        return true;
    }
    for (int i = 0; i < node->count; ++i) {
        if (!Overlap(rect, node->branch[i].rect)) continue;
        ++found;
        if (callback != nullptr && !callback(node->branch[i].instance, context)) return false;
    }
    return true;
}

RTREE_TEMPLATE
size_t RTREE_QUAL::Gather(const Rect& rect, std::vector<DATA>& buffer) const
{
    // Which branches overlap is hard to foresee, so the tests are made
    // without jumps: every branch is written and the count only moves on
    // for those that overlap.
    const auto overlaps = [&rect](const Rect& r) {
        return static_cast<int>((rect.x1 <= r.x2) & (r.x1 <= rect.x2) & (rect.y1 <= r.y2) & (r.y1 <= rect.y2));
    };
    // Depth first in branch order, as Search: the children of a node go on
    // the stack last first. A level holds at most MAXNODES - 1 waiting
    // siblings and a tree of 2^31 entries has fewer than 32 levels.
    const Node* stack[(MAXNODES - 1) * 32 + MAXNODES];
    int top = 0;
    stack[top++] = m_root;
    size_t used = 0;
    while (top > 0) {
        const Node* node = stack[--top];
        const Branch* branch = node->branch;
        const int count = node->count;
        if (node->IsLeaf()) {
            if (buffer.size() < used + MAXNODES) buffer.resize(std::max(2 * buffer.size(), used + 4 * MAXNODES));
            DATA* slot = buffer.data();
            for (int i = 0; i < count; ++i) {
                slot[used] = branch[i].instance;
                used += static_cast<size_t>(overlaps(branch[i].rect));
            }
            continue;
        }
        for (int i = count - 1; i >= 0; --i) {
            stack[top] = branch[i].child;
            top += overlaps(branch[i].rect);
        }
    }
    return used;
}

RTREE_TEMPLATE
void RTREE_QUAL::Entries(std::vector<Branch>& out) const
{
    const Node* stack[(MAXNODES - 1) * 32 + 1];
    int top = 0;
    stack[top++] = m_root;
    while (top > 0) {
        const Node* node = stack[--top];
        if (node->IsLeaf()) {
            out.insert(out.end(), node->branch, node->branch + node->count);
            continue;
        }
        for (int i = node->count - 1; i >= 0; --i) stack[top++] = node->branch[i].child;
    }
}

namespace {

// A packing sort key: a box's centre (each edge halved first, so the sum
// stays in 32 bits) as an unsigned number in the same order.
uint32_t CentreKey(int low, int high)
{
    return static_cast<uint32_t>((low >> 1) + (high >> 1)) ^ 0x80000000u;
}

// Sorts values whose upper 32 bits are the key and lower 32 bits an item
// index: short runs by insertion, longer ones by key a byte at a time
// (stable; bytes equal in every key are skipped). Both settle the order
// by the values alone, so a packing is always the same for the same
// entries in the same order.
void SortKeyed(uint64_t* values, size_t n, std::vector<uint64_t>& scratch)
{
    if (n <= 48) {
        for (size_t i = 1; i < n; ++i) {
            const uint64_t v = values[i];
            size_t j = i;
            for (; j > 0 && values[j - 1] > v; --j) values[j] = values[j - 1];
            values[j] = v;
        }
        return;
    }
    scratch.resize(n);
    uint32_t counts[4][256] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t key = static_cast<uint32_t>(values[i] >> 32);
        for (int d = 0; d < 4; ++d) ++counts[d][(key >> (8 * d)) & 0xFFu];
    }
    uint64_t* from = values;
    uint64_t* to = scratch.data();
    for (int d = 0; d < 4; ++d) {
        uint32_t* count = counts[d];
        if (count[(static_cast<uint32_t>(from[0] >> 32) >> (8 * d)) & 0xFFu] == n) continue;
        uint32_t start = 0;
        for (int b = 0; b < 256; ++b) {
            const uint32_t c = count[b];
            count[b] = start;
            start += c;
        }
        for (size_t i = 0; i < n; ++i) to[count[(static_cast<uint32_t>(from[i] >> 32) >> (8 * d)) & 0xFFu]++] = from[i];
        std::swap(from, to);
    }
    if (from != values) std::copy(from, from + n, values);
}

}  // namespace

RTREE_TEMPLATE
void RTREE_QUAL::Pack(const std::vector<Branch>& items, int level, std::vector<Branch>& out)
{
    // Sorted by keys, each with its item's index; the items stay put.
    std::vector<uint64_t>& keys = m_packKeys;
    const size_t n = items.size();
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = uint64_t{CentreKey(items[i].rect.x1, items[i].rect.x2)} << 32 | i;
    SortKeyed(keys.data(), n, m_packScratch);
    const size_t nodes = (n + MAXNODES - 1) / MAXNODES;
    size_t slices = 1;
    while (slices * slices < nodes) ++slices;
    out.clear();
    // Slices and the runs inside them share their items out evenly, so with
    // more than MAXNODES items every run has at least MINNODES.
    for (size_t s = 0; s < slices; ++s) {
        const size_t begin = n * s / slices, end = n * (s + 1) / slices;
        for (size_t i = begin; i < end; ++i) {
            const uint32_t index = static_cast<uint32_t>(keys[i]);
            keys[i] = uint64_t{CentreKey(items[index].rect.y1, items[index].rect.y2)} << 32 | index;
        }
        SortKeyed(keys.data() + begin, end - begin, m_packScratch);
        const size_t m = end - begin;
        const size_t runs = (m + MAXNODES - 1) / MAXNODES;
        for (size_t r = 0; r < runs; ++r) {
            Node* node = AllocNode();
            node->level = level;
            for (size_t i = begin + m * r / runs; i < begin + m * (r + 1) / runs; ++i)
                node->branch[node->count++] = items[static_cast<uint32_t>(keys[i])];
            Branch up{};
            up.rect = NodeCover(node);
            up.child = node;
            out.push_back(up);
        }
    }
}

RTREE_TEMPLATE
void RTREE_QUAL::Load(const std::vector<Branch>& entries)
{
    // Every node goes back to the pool at once; the blocks are kept.
    m_block = 0;
    m_usedInBlock = 0;
    m_freeList = nullptr;
    m_nodesInUse = 0;
    m_count = static_cast<int>(entries.size());
    const std::vector<Branch>* items = &entries;
    int level = 0;
    while (items->size() > static_cast<size_t>(MAXNODES)) {
        std::vector<Branch>& out = m_packed[level % 2];
        Pack(*items, level, out);
        items = &out;
        ++level;
    }
    m_root = AllocNode();
    m_root->level = level;
    for (const Branch& branch : *items) m_root->branch[m_root->count++] = branch;
}

namespace {

// Whether the segment crosses the box {x1, y1, x2, y2}; the far edges are
// x2 + 1 and y2 + 1, as a box covers its last pixel column and row.
template <typename Line, typename Rect>
bool LineCrosses(const Line& line, const Rect& r)
{
    const float x1 = static_cast<float>(r.x1), y1 = static_cast<float>(r.y1);
    const float x2 = static_cast<float>(r.x2), y2 = static_cast<float>(r.y2);
    const float xEnd = line.x + line.dx;
    if (!(line.x < x2 + 1.0f && xEnd >= x1)) return false;
    const float y0 = line.y, yEnd = line.y + line.dy;
    if (!(std::min(y0, yEnd) < y2 + 1.0f && std::max(y0, yEnd) >= y1)) return false;
    float entryX = line.x, entryY = y0;
    // Here line.x < x1 implies dx > 0 (the segment reaches x1).
    if (!(line.x >= x1)) {
        entryX = x1;
        entryY = y0 + (x1 - line.x) * line.dy / line.dx;
    }
    float exitY = yEnd;
    const float run = xEnd - entryX;
    if (xEnd > x2 && run > 0.0f) exitY = yEnd + (yEnd - entryY) * (x2 - xEnd) / run;
    if (entryY < y1 && exitY < y1) return false;
    if (entryY >= y2 + 1.0f && exitY >= y2 + 1.0f) return false;
    return true;
}

}  // namespace

RTREE_TEMPLATE
bool RTREE_QUAL::SearchLine(const Line& line, int& found, Callback callback, void* context)
{
    return SearchLineRec(m_root, line, found, callback, context);
}

RTREE_TEMPLATE
bool RTREE_QUAL::SearchLineRec(const Node* node, const Line& line, int& found, Callback callback, void* context)
{
    if (!node->IsLeaf()) {
        for (int i = 0; i < node->count; ++i)
            if (LineCrosses(line, node->branch[i].rect) &&
                !SearchLineRec(node->branch[i].child, line, found, callback, context))
                return false;
        return true;
    }
    for (int i = 0; i < node->count; ++i) {
        if (!LineCrosses(line, node->branch[i].rect)) continue;
        ++found;
        if (callback != nullptr && !callback(node->branch[i].instance, context)) return false;
    }
    return true;
}

template class RTree<CInstance*, int, float, 6, 2>;

#undef RTREE_QUAL
#undef RTREE_TEMPLATE

// ---------------------------------------------------------------------------
// The instance lists and the bookkeeping

CCollisionTree* g_tree = nullptr;

namespace {

// An intrusive circular list over one link field of the instances; the
// head is a node of the circle.
struct LinkList {
    CInstanceLink head;
    std::size_t offset;
    int count = 0;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
LinkList s_testList = {{&s_testList.head, &s_testList.head, nullptr}, offsetof(CInstance, i_testlink)};
LinkList s_dirtyList = {{&s_dirtyList.head, &s_dirtyList.head, nullptr}, offsetof(CInstance, i_dirtylink)};
#pragma GCC diagnostic pop

CInstanceLink& LinkOf(LinkList& list, CInstance* instance)
{
    return *reinterpret_cast<CInstanceLink*>(reinterpret_cast<char*>(instance) + list.offset);
}

CInstance* InstanceOf(const LinkList& list, CInstanceLink* link)
{
    return reinterpret_cast<CInstance*>(reinterpret_cast<char*>(link) - list.offset);
}

void Unlink(LinkList& list, CInstanceLink& link)
{
    if (link.m_pOwner != &list) return;
    link.m_pPrev->m_pNext = link.m_pNext;
    link.m_pNext->m_pPrev = link.m_pPrev;
    link.m_pNext = &link;
    link.m_pPrev = &link;
    link.m_pOwner = nullptr;
    --list.count;
}

// Puts the instance at the front of the list (at most once in it).
void PushFront(LinkList& list, CInstance* instance)
{
    CInstanceLink& link = LinkOf(list, instance);
    if (link.m_pOwner == &list && list.head.m_pNext == &link) return;
    Unlink(list, link);
    link.m_pNext = list.head.m_pNext;
    link.m_pPrev = &list.head;
    list.head.m_pNext->m_pPrev = &link;
    list.head.m_pNext = &link;
    link.m_pOwner = &list;
    ++list.count;
}

void Empty(LinkList& list)
{
    while (list.head.m_pNext != &list.head) Unlink(list, *list.head.m_pNext);
}

bool InTree(const CInstance* instance)
{
    return instance->i_object != nullptr && (instance->i_object->m_flags & kObjectCollisions) != 0;
}

uint32_t s_treeGeneration = 0;

void EnsureTree()
{
    if (g_tree != nullptr) return;
    g_tree = new CCollisionTree(1024);  // owned by g_tree until DeleteTree
    if (++s_treeGeneration == 0) s_treeGeneration = 1;
}

// Tree entries are the instance's box grown by this many pixels on every
// side, so an instance that moves a few pixels a step stays inside its
// entry and the tree is left alone; an entry is only renewed once the box
// leaves it. Searches therefore find a few entries whose real box misses:
// every reader tests the real box (or the precise shape) itself.
constexpr int kTreeMargin = 2;

int Grow(int edge, int by)
{
    const int64_t grown = static_cast<int64_t>(edge) + by;
    return static_cast<int>(std::clamp<int64_t>(grown, INT32_MIN, INT32_MAX));
}

bool Inside(const CCollisionTree::Rect& inner, const CCollisionTree::Rect& outer)
{
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

// Gives the instance its new grown tree box (the entry itself is the
// caller's) and answers the entry's branch.
CCollisionTree::Branch RenewTreeBox(CInstance* instance)
{
    const CCollisionTree::Rect box = Collision_NormalisedBox(instance->i_bbox);
    CCollisionTree::Branch branch{};
    branch.rect = {Grow(box.x1, -kTreeMargin), Grow(box.y1, -kTreeMargin), Grow(box.x2, kTreeMargin),
                   Grow(box.y2, kTreeMargin)};
    branch.instance = instance;
    instance->i_treebox = CInstanceBox{branch.rect.x1, branch.rect.y1, branch.rect.x2, branch.rect.y2};
    instance->i_treegeneration = s_treeGeneration;
    return branch;
}

void InsertEntry(CInstance* instance)
{
    g_tree->InsertRect(RenewTreeBox(instance), 0);
}

// Whether the instance belongs in the tree and its entry must be made or
// renewed: it has none in this tree, or its box has left the grown one.
bool NeedsNewEntry(const CInstance* instance)
{
    if (instance->i_marked || instance->i_deactivated || !InTree(instance)) return false;
    return instance->i_treegeneration != s_treeGeneration ||
           !Inside(Collision_NormalisedBox(instance->i_bbox), Collision_NormalisedBox(instance->i_treebox));
}

// When at least this many entries must be renewed at once, and they are a
// quarter or more of the tree, the tree is packed again from all its
// entries instead: one sort of every entry costs less than moving most of
// them one by one, and a packed tree is searched faster.
constexpr int kPackAtLeast = 64;

bool WorthPacking(int renewals)
{
    return renewals >= kPackAtLeast && 4 * renewals >= g_tree->Count();
}

std::vector<CCollisionTree::Branch> s_entries;
std::vector<CCollisionTree::Branch> s_newEntries;

// Renews every entry the dirty list needs (their boxes are computed) by
// packing the tree again, and empties the dirty list.
void PackDirty()
{
    s_newEntries.clear();
    while (s_dirtyList.head.m_pNext != &s_dirtyList.head) {
        CInstanceLink* link = s_dirtyList.head.m_pNext;
        CInstance* instance = InstanceOf(s_dirtyList, link);
        if (NeedsNewEntry(instance)) {
            const bool inTree = instance->i_treegeneration == s_treeGeneration;
            const CCollisionTree::Branch branch = RenewTreeBox(instance);
            if (!inTree) s_newEntries.push_back(branch);
        }
        Unlink(s_dirtyList, *link);
    }
    s_entries.clear();
    g_tree->Entries(s_entries);
    // Every entry's box is its instance's tree box, renewed above or not.
    for (CCollisionTree::Branch& branch : s_entries) {
        const CInstanceBox& box = branch.instance->i_treebox;
        branch.rect = {box.left, box.top, box.right, box.bottom};
    }
    s_entries.insert(s_entries.end(), s_newEntries.begin(), s_newEntries.end());
    g_tree->Load(s_entries);
}

}  // namespace

void CollisionInsert(CInstance* instance)
{
    if (!option_use_fast_collision || instance == nullptr) return;
    EnsureTree();
    instance->Compute_BoundingBox(true);
    PushFront(s_testList, instance);
}

void CollisionUpdate(CInstance* instance, const CInstanceBox&)
{
    if (!option_use_fast_collision || instance == nullptr) return;
    if (instance->i_marked || instance->i_deactivated || !InTree(instance)) return;
    EnsureTree();
    // The entry's own box rather than the box before this recomputation:
    // a probe may have recomputed the box in between without moving the
    // entry, and a search by a box the entry does not have walks the whole
    // tree.
    const CCollisionTree::Rect old = Collision_NormalisedBox(instance->i_treebox);
    if (instance->i_treegeneration == s_treeGeneration && Inside(Collision_NormalisedBox(instance->i_bbox), old)) return;
    const int min[2] = {old.x1, old.y1};
    const int max[2] = {old.x2, old.y2};
    g_tree->Remove(min, max, instance, true);
    InsertEntry(instance);
}

void CollisionMarkDirty(CInstance* instance)
{
    if (!option_use_fast_collision || instance == nullptr) return;
    PushFront(s_dirtyList, instance);
    PushFront(s_testList, instance);
}

void CollisionMarkTest(CInstance* instance)
{
    if (!option_use_fast_collision || instance == nullptr) return;
    PushFront(s_testList, instance);
}

void CollisionRemove(CInstance* instance)
{
    // Also outside fast mode: an instance must never stay reachable from
    // the tree or a list once it is gone, whatever the mode is now.
    if (instance == nullptr) return;
    if (g_tree != nullptr) {
        const CCollisionTree::Rect box = Collision_NormalisedBox(instance->i_treebox);
        const int min[2] = {box.x1, box.y1};
        const int max[2] = {box.x2, box.y2};
        g_tree->Remove(min, max, instance, true);
    }
    instance->i_treegeneration = 0;
    Unlink(s_dirtyList, instance->i_dirtylink);
    Unlink(s_testList, instance->i_testlink);
}

void UpdateTree()
{
    if (g_tree != nullptr && option_use_fast_collision) {
        if (WorthPacking(s_dirtyList.count)) {
            // The boxes first (nothing else reads the tree meanwhile), then
            // either one packing or the entries moved one by one as below.
            int renewals = 0;
            for (CInstanceLink* link = s_dirtyList.head.m_pNext; link != &s_dirtyList.head; link = link->m_pNext) {
                CInstance* instance = InstanceOf(s_dirtyList, link);
                if (instance->i_marked || instance->i_deactivated) continue;
                instance->Compute_BoundingBox(false);
                if (NeedsNewEntry(instance)) ++renewals;
            }
            if (WorthPacking(renewals)) {
                PackDirty();
                return;
            }
            while (s_dirtyList.head.m_pNext != &s_dirtyList.head) {
                CInstanceLink* link = s_dirtyList.head.m_pNext;
                CInstance* instance = InstanceOf(s_dirtyList, link);
                if (!instance->i_marked && !instance->i_deactivated) CollisionUpdate(instance, instance->i_bbox);
                Unlink(s_dirtyList, *link);
            }
            return;
        }
    }
    while (s_dirtyList.head.m_pNext != &s_dirtyList.head) {
        CInstanceLink* link = s_dirtyList.head.m_pNext;
        CInstance* instance = InstanceOf(s_dirtyList, link);
        if (!instance->i_marked && !instance->i_deactivated) instance->Compute_BoundingBox(true);
        Unlink(s_dirtyList, *link);
    }
}

void DeleteTree()
{
    delete g_tree;
    g_tree = nullptr;
}

void RebuildTree()
{
    DeleteTree();
    EnsureTree();
    if (Run_Room == nullptr) return;
    for (CInstance* instance = Run_Room->m_Active.m_pFirst; instance != nullptr; instance = instance->i_next) {
        if (instance->i_marked || instance->i_deactivated || !InTree(instance)) continue;
        if (instance->i_bboxdirty)
            instance->Compute_BoundingBox(true);
        else
            InsertEntry(instance);
    }
}

void Collision_Reset()
{
    DeleteTree();
    Empty(s_testList);
    Empty(s_dirtyList);
}

int ShouldUseFastCollision(int target, CObjectZV** object)
{
    if (target > kMaxObjectIndex || !option_use_fast_collision) return 2;
    if (target == -3) return 1;
    CObjectZV* found = Object_Data(target);
    if (object != nullptr) *object = found;
    if (found == nullptr) return -1;
    // Without a tree the answer is that of an empty tree (level 0).
    const int level = g_tree != nullptr ? g_tree->Root()->level : 0;
    return found->m_instancesRecursive.Count() < level ? 2 : 1;
}

namespace {

struct VisitContext {
    CollisionVisitor visit;
    void* context;
    CCollisionTree::Rect rect;
    CCollisionTree::Line line;
};

// Tree entries are grown boxes: only instances whose own box meets the
// rect (or line) are handed on, as if the tree held the boxes themselves.
bool VisitLive(CInstance* instance, void* context)
{
    if (instance->i_marked || instance->i_deactivated) return true;
    const auto* visit = static_cast<VisitContext*>(context);
    if (!CCollisionTree::Overlap(Collision_NormalisedBox(instance->i_bbox), visit->rect)) return true;
    return visit->visit(instance, visit->context);
}

bool VisitLiveOnLine(CInstance* instance, void* context)
{
    if (instance->i_marked || instance->i_deactivated) return true;
    const auto* visit = static_cast<VisitContext*>(context);
    if (!LineCrosses(visit->line, Collision_NormalisedBox(instance->i_bbox))) return true;
    return visit->visit(instance, visit->context);
}

}  // namespace

bool Collision_SearchRect(int x1, int y1, int x2, int y2, CollisionVisitor visit, void* context)
{
    if (g_tree == nullptr) return true;
    UpdateTree();
    const CCollisionTree::Rect rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    VisitContext wrapped{visit, context, rect, {}};
    int found = 0;
    return g_tree->Search(rect, found, VisitLive, &wrapped);
}

bool Collision_SearchLine(int x1, int y1, int x2, int y2, CollisionVisitor visit, void* context)
{
    if (g_tree == nullptr) return true;
    UpdateTree();
    CCollisionTree::Line line{};
    if (x1 < x2)
        line = {static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2 - x1), static_cast<float>(y2 - y1)};
    else
        line = {static_cast<float>(x2), static_cast<float>(y2), static_cast<float>(x1 - x2), static_cast<float>(y1 - y2)};
    VisitContext wrapped{visit, context, {}, line};
    int found = 0;
    return g_tree->SearchLine(line, found, VisitLiveOnLine, &wrapped);
}

int Collision_TestListCount()
{
    int count = 0;
    for (const CInstanceLink* link = s_testList.head.m_pNext; link != &s_testList.head; link = link->m_pNext) ++count;
    return count;
}

bool Collision_OnTestList(const CInstance* instance)
{
    return instance->i_testlink.m_pOwner == &s_testList;
}

void Collision_DrainTestList(bool (*search)(CInstance* instance, void* context), void* context)
{
    LinkList retest = {{&retest.head, &retest.head, nullptr}, s_testList.offset};
    CInstanceLink* link = s_testList.head.m_pNext;
    while (link != &s_testList.head) {
        CInstance* instance = InstanceOf(s_testList, link);
        CInstanceLink* next = link->m_pNext;
        Unlink(s_testList, *link);
        if (search(instance, context)) PushFront(retest, instance);
        link = next;
    }
    Empty(s_testList);
    while (retest.head.m_pNext != &retest.head) {
        CInstance* instance = InstanceOf(retest, retest.head.m_pNext);
        Unlink(retest, *retest.head.m_pNext);
        PushFront(s_testList, instance);
    }
}
