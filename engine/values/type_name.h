// The type name a value carries (_VAR_::TypeName). Values of one type all
// carry the same few names, so each distinct name is kept once for the
// program's life and a value holds only a reference to it; it reads as a
// std::string wherever one is wanted.
#pragma once

#include <ostream>
#include <string>

class TypeNameText {
public:
    TypeNameText() : text_(&Kept(std::string())) {}
    TypeNameText(const std::string& Name) : text_(&Kept(Name)) {}  // NOLINT: reads as a string
    TypeNameText& operator=(const std::string& Name) {
        text_ = &Kept(Name);
        return *this;
    }

    operator const std::string&() const { return *text_; }  // NOLINT: reads as a string
    const std::string& str() const { return *text_; }
    bool empty() const { return text_->empty(); }
    std::size_t size() const { return text_->size(); }

    // One kept text per name: equal names are the same text.
    friend bool operator==(const TypeNameText& a, const TypeNameText& b) { return a.text_ == b.text_; }
    friend bool operator==(const TypeNameText& a, const std::string& b) { return *a.text_ == b; }
    friend bool operator==(const TypeNameText& a, const char* b) { return *a.text_ == b; }
    friend std::string operator+(const TypeNameText& a, const std::string& b) { return *a.text_ + b; }
    friend std::string operator+(const std::string& a, const TypeNameText& b) { return a + *b.text_; }
    friend std::string operator+(const TypeNameText& a, const char* b) { return *a.text_ + b; }
    friend std::string operator+(const char* a, const TypeNameText& b) { return a + *b.text_; }
    friend std::ostream& operator<<(std::ostream& out, const TypeNameText& a) { return out << *a.text_; }

private:
    // The kept text equal to NAME, made on its first use.
    static const std::string& Kept(const std::string& Name);

    const std::string* text_;
};
