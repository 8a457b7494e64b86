#include "world/collision_tree.h"

#include <algorithm>
#include <cstddef>

#include "room/room.h"
#include "config/options.h"
#include "world/instance.h"
#include "world/object.h"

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
RTREE_QUAL::RTree(int blockSize, LeafSlot leafSlot) : m_blockSize(blockSize > 0 ? blockSize : 1), m_leafSlot(leafSlot)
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
    node->parent = nullptr;
    ++m_nodesInUse;
    return node;
}

RTREE_TEMPLATE
void RTREE_QUAL::FreeNode(Node* node)
{
    node->branch[0].child = m_freeList;
    node->level = -1;  // never taken for a leaf by RemoveFromLeaf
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
        if (node->level > 0)
            branch->child->parent = node;
        else if (m_leafSlot != nullptr)
            *m_leafSlot(branch->instance) = node;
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
    Condense();
    return false;
}

RTREE_TEMPLATE
bool RTREE_QUAL::RemoveFromLeaf(void* leafSlot, const DATA& instance)
{
    Node* leaf = static_cast<Node*>(leafSlot);
    if (leaf == nullptr || !leaf->IsLeaf()) return false;
    int at = 0;
    while (at < leaf->count && leaf->branch[at].instance != instance) ++at;
    if (at == leaf->count) return false;
    // The steps RemoveRectRec takes on its way back up from this leaf,
    // walking the parent links instead of searching down for the entry.
    std::vector<Node*>& reinsert = m_reinsert;
    reinsert.clear();
    leaf->branch[at] = leaf->branch[leaf->count - 1];
    --leaf->count;
    for (Node *child = leaf, *node = leaf->parent; node != nullptr; child = node, node = node->parent) {
        int i = 0;
        while (node->branch[i].child != child) ++i;
        SettleChild(node, i, reinsert);
    }
    Condense();
    --m_count;
    return true;
}

RTREE_TEMPLATE
void RTREE_QUAL::SettleChild(Node* node, int i, std::vector<Node*>& reinsert)
{
    Node* child = node->branch[i].child;
    if (child->count >= MINNODES) {
        node->branch[i].rect = NodeCover(child);
    } else {
        reinsert.push_back(child);
        node->branch[i] = node->branch[node->count - 1];
        --node->count;
    }
}

RTREE_TEMPLATE
void RTREE_QUAL::Condense()
{
    std::vector<Node*>& reinsert = m_reinsert;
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
        m_root->parent = nullptr;
    }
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
        SettleChild(node, i, reinsert);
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
    // Owned by g_tree until DeleteTree.
    g_tree = new CCollisionTree(1024, [](CInstance* instance) { return &instance->i_treeleaf; });
    if (++s_treeGeneration == 0) s_treeGeneration = 1;
}

// Enters the instance's box into the tree and keeps it as the entry's box:
// a removal searches by it (the instance's own box may have been
// recomputed since without moving the entry, by a placement probe).
void InsertEntry(CInstance* instance)
{
    CCollisionTree::Branch branch{};
    branch.rect = Collision_NormalisedBox(instance->i_bbox);
    branch.instance = instance;
    instance->i_treebox = instance->i_bbox;
    instance->i_treegeneration = s_treeGeneration;
    g_tree->InsertRect(branch, 0);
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
    // The entry comes out and goes back in also when the box is unchanged:
    // it then sits at the end of a leaf, and which instance a query finds
    // first among several follows that order. The removal searches by the
    // entry's own box, which finds the entry by the shortest walk; an
    // instance with no entry in this tree has nothing to remove. The leaf
    // the tree noted for the entry leads to the same removal directly.
    if (instance->i_treegeneration == s_treeGeneration && !g_tree->RemoveFromLeaf(instance->i_treeleaf, instance)) {
        const CCollisionTree::Rect old = Collision_NormalisedBox(instance->i_treebox);
        const int min[2] = {old.x1, old.y1};
        const int max[2] = {old.x2, old.y2};
        g_tree->Remove(min, max, instance, true);
    }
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
    if (g_tree != nullptr &&
        !(instance->i_treegeneration == s_treeGeneration && g_tree->RemoveFromLeaf(instance->i_treeleaf, instance))) {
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
};

// Every user of the tree skips marked and deactivated entries (an entry
// made before its instance was deactivated stays in the tree).
bool VisitLive(CInstance* instance, void* context)
{
    if (instance->i_marked || instance->i_deactivated) return true;
    const auto* visit = static_cast<VisitContext*>(context);
    return visit->visit(instance, visit->context);
}

}  // namespace

bool Collision_SearchRect(int x1, int y1, int x2, int y2, CollisionVisitor visit, void* context)
{
    if (g_tree == nullptr) return true;
    UpdateTree();
    const CCollisionTree::Rect rect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    VisitContext wrapped{visit, context};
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
    VisitContext wrapped{visit, context};
    int found = 0;
    return g_tree->SearchLine(line, found, VisitLive, &wrapped);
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
