#pragma once
// With-blocks of compiled game code: the state lives in an iterator record
// that the calling code owns. Calling order: create; when the answer is
// positive run the block, then again while next answers true; always
// delete the iterator at the end (also after a non-positive answer).
class QXObjectBase;

struct SWithIterator {
    QXObjectBase* m_pSavedSelf;
    QXObjectBase* m_pSavedOther;
    QXObjectBase** m_pArray;   // a null entry, then instances; null when none
    QXObjectBase** m_pCursor;  // one entry past the next one to visit
};

int QXZVL_NewWithIterator(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other, int target);
int QXZVL_NewWithIteratorEx(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other, int objectIndex);
bool QXZVL_WithIteratorNext(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other);
void QXZVL_DeleteWithIterator(SWithIterator* iterator, QXObjectBase** self, QXObjectBase** other);
