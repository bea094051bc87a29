// The library's exception: a message formatted like printf. Thrown by value, caught by reference.
#pragma once

#include <string>

class CKVTextException {
public:
    // The formatted text, cut to its first 511 characters.
    explicit CKVTextException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    CKVTextException(const CKVTextException& other) = default;
    virtual ~CKVTextException();

    const char* GetMessageText() const { return m_message.c_str(); }

private:
    std::string m_message;
};
