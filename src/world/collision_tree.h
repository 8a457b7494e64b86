#pragma once
// The collision tree: a two-dimensional R-tree over the bounding boxes of
// the current room's instances, kept in step with the instances as they
// move, and the bookkeeping around it (the test list of instances the next
// collision stage searches, the dirty list of instances whose tree box must
// be renewed). It answers the collision stage and the box queries of the
// instance commands and built-ins. Only in fast collision mode
// (option_use_fast_collision): in slow mode every bookkeeping call returns
// at once and there is no tree.
#include <cstdint>
#include <memory>
#include <vector>

#include "world/instance_box.h"

class CInstance;
class CObjectZV;

// An R-tree of DATA entries with ELEM coordinates and REAL areas; a node
// holds at most MAXNODES and (except the root) at least MINNODES branches.
// Only RTree<CInstance*, int, float, 6, 2> is instantiated.
template <typename DATA, typename ELEM, typename REAL, int MAXNODES, int MINNODES>
class RTree {
public:
    static_assert(MAXNODES > MINNODES && MINNODES > 0);

    // A box; both edges belong to it.
    struct Rect {
        ELEM x1, y1, x2, y2;
    };
    struct Node;
    struct Branch {
        Rect rect;
        Node* child;    // internal nodes
        DATA instance;  // leaves
    };
    struct Node {
        int32_t count;  // branches in use
        int32_t level;  // 0 leaf, 1 and up internal, -1 freshly allocated
        Node* parent;   // null for the root
        Branch branch[MAXNODES];
        bool IsLeaf() const { return level == 0; }
    };
    // A segment from (x, y) with extent (dx, dy); dx is never negative.
    struct Line {
        REAL x, y, dx, dy;
    };
    // Answers false to stop a search.
    using Callback = bool (*)(DATA, void*);
    // Where an entry's data keeps the leaf that holds the entry.
    using LeafSlot = void** (*)(DATA);

    // A pool with one block of blockSize nodes and an empty leaf root.
    // With a leaf slot, every entry's current leaf is written there as
    // entries are placed, for RemoveFromLeaf.
    explicit RTree(int blockSize, LeafSlot leafSlot = nullptr);
    ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    // Inserts the branch at the level (0 for an entry); true when the root
    // was split and replaced.
    bool InsertRect(const Branch& branch, int level);
    // Removes the entry whose box overlaps [min, max]; when it is not found
    // there and searchAll is set, searches the whole tree.
    void Remove(const ELEM* min, const ELEM* max, const DATA& instance, bool searchAll);
    // Removes the entry from the leaf its leaf slot names, with the same
    // result as Remove finding it there; false (nothing changed) when that
    // leaf does not hold it.
    bool RemoveFromLeaf(void* leaf, const DATA& instance);
    // Visits every entry whose box overlaps rect (found counts them); a
    // callback answering false stops the walk and Search answers false.
    bool Search(const Rect& rect, int& found, Callback callback, void* context);
    // The same for the entries whose box the segment crosses.
    bool SearchLine(const Line& line, int& found, Callback callback, void* context);
    // Puts the entries whose box overlaps rect at the start of buffer, in
    // the order Search visits them (for searches whose callback would not
    // change the tree), and answers how many. The buffer is grown as
    // needed and never shrunk: its size is only room.
    size_t Gather(const Rect& rect, std::vector<DATA>& buffer) const;

    const Node* Root() const { return m_root; }
    // Nodes handed out by the pool and not given back.
    int NodesInUse() const { return m_nodesInUse; }
    // Entries in the tree.
    int Count() const { return m_count; }

    // The smallest rect holding every valid branch of the node.
    static Rect NodeCover(const Node* node);
    static bool Overlap(const Rect& a, const Rect& b)
    {
        return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
    }
    static REAL Area(const Rect& r);

private:
    struct PartitionVars;

    Node* AllocNode();
    void FreeNode(Node* node);
    bool InsertBranch(const Branch& branch, int level);
    bool InsertRectRec(const Branch& branch, Node* node, Node** newNode, int level);
    bool AddBranch(const Branch* branch, Node* node, Node** newNode);
    void SplitNode(Node* node, const Branch* branch, Node** newNode);
    void ChoosePartition(PartitionVars* vars, int minFill);
    void PickSeeds(PartitionVars* vars);
    void Classify(int index, int group, PartitionVars* vars);
    bool RemoveRect(Rect* rect, const DATA& instance);
    void Condense();
    // After an entry left the subtree of node's branch i: the branch's
    // rect shrinks to its child, or an underfull child leaves the node and
    // waits in `reinsert` for its branches to go back in.
    void SettleChild(Node* node, int i, std::vector<Node*>& reinsert);
    bool RemoveRectRec(Rect* rect, const DATA& instance, Node* node, std::vector<Node*>& reinsert);
    bool SearchRec(const Node* node, const Rect& rect, int& found, Callback callback, void* context);
    bool SearchLineRec(const Node* node, const Line& line, int& found, Callback callback, void* context);

    // The node pool: blocks of m_blockSize nodes handed out in order, a
    // free list threaded through the freed nodes' first branch.
    int m_blockSize;
    LeafSlot m_leafSlot;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    size_t m_block = 0;
    int m_usedInBlock = 0;
    Node* m_freeList = nullptr;
    int m_nodesInUse = 0;
    Node* m_root = nullptr;
    int m_count = 0;
    // The nodes a removal takes out for re-insertion (kept to reuse).
    std::vector<Node*> m_reinsert;
};

using CCollisionTree = RTree<CInstance*, int, float, 6, 2>;

// The tree of the current room's instances; null until the first instance
// enters it in fast mode.
extern CCollisionTree* g_tree;

// The tree box of an instance's i_bbox: edges ordered low to high. Inline:
// the collision stage calls it for every entry a search finds.
inline CCollisionTree::Rect Collision_NormalisedBox(const CInstanceBox& box)
{
    return CCollisionTree::Rect{box.left < box.right ? box.left : box.right, box.top < box.bottom ? box.top : box.bottom,
                                box.left < box.right ? box.right : box.left, box.top < box.bottom ? box.bottom : box.top};
}

// --- Bookkeeping (fast mode only; slow mode returns at once) -------------

// A new instance of the room enters the tree and the test list.
void CollisionInsert(CInstance* instance);
// The instance's box changed from oldBox to i_bbox: its entry moves.
void CollisionUpdate(CInstance* instance, const CInstanceBox& oldBox);
// The instance moved or changed shape: its tree box is renewed before the
// tree is next read, and the next collision stage searches it.
void CollisionMarkDirty(CInstance* instance);
// The next collision stage searches the instance.
void CollisionMarkTest(CInstance* instance);
// The instance leaves the tree and both lists.
void CollisionRemove(CInstance* instance);
// Renews the tree boxes of every instance on the dirty list and empties it.
void UpdateTree();
// Deletes g_tree and leaves it null (a mass removal; RebuildTree follows).
void DeleteTree();
// Makes a new tree from the current room's active instances.
void RebuildTree();
// At room end and shutdown: no tree, both lists empty.
void Collision_Reset();

// --- Queries -------------------------------------------------------------

// 1 when a query for target should search the tree, 2 when it should walk
// instance lists, -1 when target names no object (object set to null).
// For an object target, *object receives its record.
int ShouldUseFastCollision(int target, CObjectZV** object);

// Visits the tree entries whose box overlaps the rect (after UpdateTree);
// marked and deactivated entries are skipped here, so callbacks see only
// live instances. A callback answering false stops the walk; the answer is
// false when it was stopped. Without a tree nothing is visited.
using CollisionVisitor = bool (*)(CInstance* instance, void* context);
bool Collision_SearchRect(int x1, int y1, int x2, int y2, CollisionVisitor visit, void* context);
// The same for the entries whose box the segment from (x1, y1) to (x2, y2)
// crosses (end points as whole numbers).
bool Collision_SearchLine(int x1, int y1, int x2, int y2, CollisionVisitor visit, void* context);

// The collision stage's walk of the test list: every instance on it, in
// list order, is taken off and handed to search; those it answers true
// for are put back on the test list after the walk (searched again next
// stage even when they do not move).
void Collision_DrainTestList(bool (*search)(CInstance* instance, void* context), void* context);

// Instances on the test list (tests and diagnostics).
int Collision_TestListCount();
bool Collision_OnTestList(const CInstance* instance);
