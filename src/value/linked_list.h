#pragma once
// The engine's two linked lists.
//
// LinkedList<T>: intrusive. T carries its own links, named `m_pNext` and
// `m_pPrev` (pointers to T, or to a base that converts). The list is
// {first, last, count} plus a delete mode that Clear() uses by default. It
// never touches its elements on destruction: clear it explicitly.
//
// SLinkedList<T>: a list of separately allocated nodes {next, prev, T*} from
// the memory manager. It owns its objects: its destructor deletes each one
// (through `delete`, so a polymorphic T needs a virtual destructor).
#include <cstddef>
#include <cstdint>

#include "value/delete_type.h"
#include "value/memory_manager.h"

template <typename T>
class LinkedList {
public:
    explicit LinkedList(eDeleteType deleteType = eDelete_Leave) : m_DeleteType(deleteType) {}
    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    // With a kind other than 0, disposes of every element from first to last
    // by the kind; then the list is empty. Each element's successor is taken
    // before the element is disposed of.
    void Clear(eDeleteType kind) {
        if (kind != eDelete_Leave) {
            T* e = m_pFirst;
            while (e != nullptr) {
                T* next = static_cast<T*>(e->m_pNext);
                DisposeByDeleteType(e, kind);
                e = next;
            }
        }
        m_pFirst = nullptr;
        m_pLast = nullptr;
        m_Count = 0;
    }
    void Clear() { Clear(m_DeleteType); }

    void AddLast(T* e) {
        e->m_pNext = nullptr;
        e->m_pPrev = m_pLast;
        if (m_pLast != nullptr)
            m_pLast->m_pNext = e;
        else
            m_pFirst = e;
        m_pLast = e;
        ++m_Count;
    }

    void AddFirst(T* e) {
        e->m_pPrev = nullptr;
        e->m_pNext = m_pFirst;
        if (m_pFirst != nullptr)
            m_pFirst->m_pPrev = e;
        else
            m_pLast = e;
        m_pFirst = e;
        ++m_Count;
    }

    // Links e just before `at` (at null: at the end).
    void InsertBefore(T* at, T* e) {
        if (at == nullptr) {
            AddLast(e);
            return;
        }
        T* prev = static_cast<T*>(at->m_pPrev);
        e->m_pPrev = prev;
        e->m_pNext = at;
        at->m_pPrev = e;
        if (prev != nullptr)
            prev->m_pNext = e;
        else
            m_pFirst = e;
        ++m_Count;
    }

    // Links e just after `at` (at null: at the start).
    void InsertAfter(T* at, T* e) {
        if (at == nullptr) {
            AddFirst(e);
            return;
        }
        T* next = static_cast<T*>(at->m_pNext);
        e->m_pNext = next;
        e->m_pPrev = at;
        at->m_pNext = e;
        if (next != nullptr)
            next->m_pPrev = e;
        else
            m_pLast = e;
        ++m_Count;
    }

    // Unlinks e (which must be in this list) and nulls its links; e itself
    // is not disposed of.
    void Remove(T* e) {
        T* prev = static_cast<T*>(e->m_pPrev);
        T* next = static_cast<T*>(e->m_pNext);
        if (prev != nullptr)
            prev->m_pNext = next;
        else
            m_pFirst = next;
        if (next != nullptr)
            next->m_pPrev = prev;
        else
            m_pLast = prev;
        e->m_pNext = nullptr;
        e->m_pPrev = nullptr;
        --m_Count;
    }

    // Unlinks and returns the first element, or null when empty.
    T* RemoveFirst() {
        T* e = m_pFirst;
        if (e != nullptr) Remove(e);
        return e;
    }

    // Unlinks e and disposes of it by `kind`.
    void Delete(T* e, eDeleteType kind) {
        Remove(e);
        DisposeByDeleteType(e, kind);
    }

    T* First() const { return m_pFirst; }
    T* Last() const { return m_pLast; }
    int32_t Count() const { return m_Count; }
    bool Empty() const { return m_pFirst == nullptr; }

    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;
    int32_t m_Count = 0;
    eDeleteType m_DeleteType = eDelete_Leave;
};

// ---------------------------------------------------------------------------

template <typename T>
struct SLinkedListNode {
    SLinkedListNode* m_pNext;
    SLinkedListNode* m_pPrev;
    T* m_pObj;
};

template <typename T>
class SLinkedList {
public:
    using Node = SLinkedListNode<T>;

    SLinkedList() = default;
    SLinkedList(const SLinkedList&) = delete;
    SLinkedList& operator=(const SLinkedList&) = delete;

    // Deletes every object still held, releases every node, and resets the list.
    ~SLinkedList() { DeleteAll(); }

    void DeleteAll() {
        Node* n = m_pFirst;
        m_pFirst = nullptr;
        m_pLast = nullptr;
        m_Count = 0;
        while (n != nullptr) {
            Node* next = n->m_pNext;
            T* obj = n->m_pObj;
            MemoryManager::Free(n);
            delete obj;
            n = next;
        }
    }

    // Appends obj in a new node after the last one and returns the node.
    Node* Add(T* obj) {
        Node* n = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        n->m_pObj = obj;
        n->m_pNext = nullptr;
        n->m_pPrev = m_pLast;
        if (m_pLast != nullptr)
            m_pLast->m_pNext = n;
        else
            m_pFirst = n;
        m_pLast = n;
        ++m_Count;
        return n;
    }

    // Unlinks and releases the node (which must be in this list); its object
    // is not deleted. Returns the object.
    T* RemoveNode(Node* n) {
        if (n->m_pPrev != nullptr)
            n->m_pPrev->m_pNext = n->m_pNext;
        else
            m_pFirst = n->m_pNext;
        if (n->m_pNext != nullptr)
            n->m_pNext->m_pPrev = n->m_pPrev;
        else
            m_pLast = n->m_pPrev;
        T* obj = n->m_pObj;
        MemoryManager::Free(n);
        --m_Count;
        return obj;
    }

    // The node holding obj, or null.
    Node* FindNode(const T* obj) const {
        for (Node* n = m_pFirst; n != nullptr; n = n->m_pNext)
            if (n->m_pObj == obj) return n;
        return nullptr;
    }

    // Removes the node holding obj without deleting obj; false when absent.
    bool Remove(const T* obj) {
        Node* n = FindNode(obj);
        if (n == nullptr) return false;
        RemoveNode(n);
        return true;
    }

    // Calls fn(T*) for each object from first to last; fn may remove the
    // node of the object it was given.
    template <typename Fn>
    void ForEach(Fn&& fn) const {
        for (Node* n = m_pFirst; n != nullptr;) {
            Node* next = n->m_pNext;
            fn(n->m_pObj);
            n = next;
        }
    }

    Node* First() const { return m_pFirst; }
    Node* Last() const { return m_pLast; }
    int32_t Count() const { return m_Count; }

    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
    int32_t m_Count = 0;
};
