#pragma once
// Doubly linked lists whose nodes live inside their members, so that joining
// and leaving a list never allocates and a member can leave its list without
// knowing which list holds it.
//
// The list is circular through its head: an empty list's head points to
// itself both ways, the last node's next is the head. A node in no list has
// both pointers null.

#include <cstddef>

class IntrusiveList;

class IntrusiveListNode
{
public:
    IntrusiveListNode() : m_Prev(nullptr), m_Next(nullptr) {}
    // A member destroyed while listed would leave its neighbours pointing at
    // freed memory.
    ~IntrusiveListNode() { RemoveFromList(); }

    // Copying a member must not copy its place in a list.
    IntrusiveListNode(const IntrusiveListNode&) = delete;
    IntrusiveListNode& operator=(const IntrusiveListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }

    void RemoveFromList()
    {
        if (m_Next == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Moves this node into the list that holds listed, right after it; a
    // listed node that is in no list leaves this one in none.
    void LinkAfter(IntrusiveListNode& listed)
    {
        if (&listed == this)
            return;
        RemoveFromList();
        if (listed.m_Next != nullptr)
            LinkBefore(listed.m_Next);
    }

    // The last node's next and the first node's previous are the list's head
    // (compare with IntrusiveList::end()).
    IntrusiveListNode* GetNext() const { return m_Next; }
    IntrusiveListNode* GetPrev() const { return m_Prev; }

private:
    friend class IntrusiveList;

    // Links an unlinked node just before position.
    void LinkBefore(IntrusiveListNode* position)
    {
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    IntrusiveListNode* m_Prev;
    IntrusiveListNode* m_Next;
};

class IntrusiveList
{
public:
    class iterator
    {
    public:
        explicit iterator(IntrusiveListNode* node) : m_Node(node) {}
        IntrusiveListNode& operator*() const { return *m_Node; }
        IntrusiveListNode* operator->() const { return m_Node; }
        iterator& operator++()
        {
            m_Node = m_Node->GetNext();
            return *this;
        }
        iterator& operator--()
        {
            m_Node = m_Node->GetPrev();
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Node == other.m_Node; }
        bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }
        IntrusiveListNode* GetNode() const { return m_Node; }

    private:
        IntrusiveListNode* m_Node;
    };

    IntrusiveList() { MakeEmpty(); }
    // Members outlive the list often enough; they must not keep pointing at a
    // head that is gone.
    ~IntrusiveList() { Clear(); }

    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    bool IsEmpty() const { return m_Root.m_Next == &m_Root; }

    iterator begin() { return iterator(m_Root.m_Next); }
    iterator end() { return iterator(&m_Root); }
    IntrusiveListNode* GetFirst() { return IsEmpty() ? nullptr : m_Root.m_Next; }
    IntrusiveListNode* GetLast() { return IsEmpty() ? nullptr : m_Root.m_Prev; }

    // Takes the node out of whatever list holds it (this one included) and
    // puts it at the end.
    void PushBack(IntrusiveListNode& node) { InsertBefore(m_Root, node); }

    // position is a node of this list or its end().
    void InsertBefore(IntrusiveListNode& position, IntrusiveListNode& node)
    {
        if (&position == &node)
            return;
        node.RemoveFromList();
        node.LinkBefore(&position);
    }
    void InsertBefore(iterator position, IntrusiveListNode& node) { InsertBefore(*position, node); }

    // Moves every node of other, in order, to the end of this list.
    void Append(IntrusiveList& other)
    {
        if (&other == this)
            return;
        while (!other.IsEmpty())
            PushBack(*other.m_Root.m_Next);
    }

    void Clear()
    {
        IntrusiveListNode* node = m_Root.m_Next;
        while (node != &m_Root)
        {
            IntrusiveListNode* next = node->m_Next;
            node->m_Prev = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        MakeEmpty();
    }

    size_t Size() const
    {
        size_t count = 0;
        for (const IntrusiveListNode* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
            ++count;
        return count;
    }

    void Swap(IntrusiveList& other)
    {
        if (&other == this)
            return;
        IntrusiveListNode* myFirst = IsEmpty() ? nullptr : m_Root.m_Next;
        IntrusiveListNode* myLast = m_Root.m_Prev;
        IntrusiveListNode* otherFirst = other.IsEmpty() ? nullptr : other.m_Root.m_Next;
        IntrusiveListNode* otherLast = other.m_Root.m_Prev;
        TakeNodes(otherFirst, otherLast);
        other.TakeNodes(myFirst, myLast);
    }

private:
    void MakeEmpty()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }

    // Makes first..last the contents of this list; a null first empties it.
    void TakeNodes(IntrusiveListNode* first, IntrusiveListNode* last)
    {
        if (first == nullptr)
        {
            MakeEmpty();
            return;
        }
        m_Root.m_Next = first;
        m_Root.m_Prev = last;
        first->m_Prev = &m_Root;
        last->m_Next = &m_Root;
    }

    IntrusiveListNode m_Root;
};

// A typed view over IntrusiveList for members that embed their node as
// T::*Member, so managers iterate their members directly.
template <class T, IntrusiveListNode T::*Member> class IntrusiveLinkedList
{
public:
    class iterator
    {
    public:
        explicit iterator(IntrusiveList::iterator it) : m_It(it) {}
        T& operator*() const { return *FromNode(m_It.GetNode()); }
        T* operator->() const { return FromNode(m_It.GetNode()); }
        iterator& operator++()
        {
            ++m_It;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_It == other.m_It; }
        bool operator!=(const iterator& other) const { return m_It != other.m_It; }

    private:
        IntrusiveList::iterator m_It;
    };

    bool IsEmpty() const { return m_List.IsEmpty(); }
    size_t Size() const { return m_List.Size(); }
    iterator begin() { return iterator(m_List.begin()); }
    iterator end() { return iterator(m_List.end()); }
    T* GetFirst() { return m_List.IsEmpty() ? nullptr : FromNode(m_List.GetFirst()); }
    T* GetLast() { return m_List.IsEmpty() ? nullptr : FromNode(m_List.GetLast()); }

    // The member after element, or null when element is last or not listed.
    T* GetNext(T& element)
    {
        IntrusiveListNode* next = (element.*Member).GetNext();
        return (next == nullptr || next == m_List.end().GetNode()) ? nullptr : FromNode(next);
    }

    void PushBack(T& element) { m_List.PushBack(element.*Member); }
    void InsertBefore(T& position, T& element) { m_List.InsertBefore(position.*Member, element.*Member); }
    static void Remove(T& element) { (element.*Member).RemoveFromList(); }
    void Append(IntrusiveLinkedList& other) { m_List.Append(other.m_List); }
    void Swap(IntrusiveLinkedList& other) { m_List.Swap(other.m_List); }
    void Clear() { m_List.Clear(); }

    IntrusiveList& GetList() { return m_List; }

private:
    static T* FromNode(IntrusiveListNode* node)
    {
        // The node's offset inside T, measured on suitably aligned storage
        // because the member pointer gives no offset directly.
        alignas(T) static char s_Probe[sizeof(T)];
        T* probe = reinterpret_cast<T*>(s_Probe);
        ptrdiff_t offset = reinterpret_cast<char*>(&(probe->*Member)) - reinterpret_cast<char*>(probe);
        return reinterpret_cast<T*>(reinterpret_cast<char*>(node) - offset);
    }

    IntrusiveList m_List;
};
