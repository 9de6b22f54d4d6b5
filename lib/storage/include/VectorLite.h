// A growable array for plain records: one contiguous buffer, append at the end,
// remove by index keeping the order. Small arrays double, large ones grow by a
// fixed step so that a device with little memory keeps few spare slots.
#ifndef VECTORLITE_H
#define VECTORLITE_H

#include <new>

#include "Platform.h"

const UINT32 REALLOC_POLICITY_LEN = 100;
const UINT32 REALLOC_POLICITY_INCREMENT = 10;

template <typename T>
class VectorLite {
private:
    UINT32 m_capacity;
    T* m_pBuffer;
    UINT32 m_length;

    UINT32 getPolicySize(UINT32 currentSize) {
        if (currentSize < REALLOC_POLICITY_LEN) {
            return currentSize * 2;
        }
        return currentSize + REALLOC_POLICITY_INCREMENT;
    }

    // Two owners of one buffer would free it twice.
    VectorLite(const VectorLite&) = delete;
    VectorLite& operator=(const VectorLite&) = delete;

public:
    VectorLite() : m_capacity(0), m_pBuffer(nullptr), m_length(0) {}
    ~VectorLite() { Clear(); }

    T& operator[](UINT32 idx) { return m_pBuffer[idx]; }
    UINT32 Size() { return m_length; }

    // The element storage, for callers that hand the whole array on; null while no buffer is held.
    T* GetBuffer() { return m_pBuffer; }

    // Makes room for at least `capacity` elements without changing the contents.
    // Never shrinks; on allocation failure the array stays as it was.
    void EnsureCapacity(UINT32 capacity) {
        if (m_pBuffer != nullptr && capacity <= m_capacity) {
            return;
        }
        if (capacity == 0) {
            return;
        }
        T* pNewBuffer = new (std::nothrow) T[capacity];
        if (pNewBuffer == nullptr) {
            return;
        }
        for (UINT32 i = 0; i < m_length; i++) {
            pNewBuffer[i] = m_pBuffer[i];
        }
        delete[] m_pBuffer;
        m_pBuffer = pNewBuffer;
        m_capacity = capacity;
    }

    void Clear() {
        if (m_pBuffer != nullptr) {
            delete[] m_pBuffer;
            m_pBuffer = nullptr;
            m_length = 0;
            m_capacity = 0;
        }
    }

    BOOL Remove(UINT32 index) {
        if (m_pBuffer == nullptr) {
            return FALSE;
        }
        if (index >= m_length) {
            return FALSE;
        }
        for (UINT32 i = index + 1; i < m_length; i++) {
            m_pBuffer[i - 1] = m_pBuffer[i];
        }
        m_length--;
        return TRUE;
    }

    BOOL Append(const T& value) {
        if (m_pBuffer == nullptr) {
            m_length = 0;
            m_capacity = 1;
            m_pBuffer = new (std::nothrow) T[1];
            if (m_pBuffer == nullptr) {
                m_capacity = 0;
                return FALSE;
            }
        }
        if (m_length < m_capacity) {
            m_pBuffer[m_length] = value;
            m_length++;
            return TRUE;
        }
        UINT32 newCapacity = getPolicySize(m_length + 1);
        T* pNewBuffer = new (std::nothrow) T[newCapacity];
        if (pNewBuffer == nullptr) {
            return FALSE;
        }
        for (UINT32 i = 0; i < m_length; i++) {
            pNewBuffer[i] = m_pBuffer[i];
        }
        // Before the old buffer goes: value may be one of its elements.
        pNewBuffer[m_length] = value;
        delete[] m_pBuffer;
        m_pBuffer = pNewBuffer;
        m_length++;
        m_capacity = newCapacity;
        return TRUE;
    }
};

#endif
