// The type name a value carries (_VAR_::TypeName). Values of one type all
// carry the same few names, so each distinct name is kept once for the
// program's life and a value holds only its 4-byte number; it reads as a
// std::string wherever one is wanted.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class TypeNameText {
public:
    // The empty name.
    TypeNameText() = default;
    TypeNameText(const std::string& Name) : index_(Keep(Name)) {}  // NOLINT: reads as a string
    TypeNameText& operator=(const std::string& Name) {
        index_ = Keep(Name);
        return *this;
    }

    operator const std::string&() const { return Read(index_); }  // NOLINT: reads as a string
    const std::string& str() const { return Read(index_); }
    bool empty() const { return str().empty(); }
    std::size_t size() const { return str().size(); }

    // One number per name: equal names have the same number.
    friend bool operator==(const TypeNameText& a, const TypeNameText& b) { return a.index_ == b.index_; }
    friend bool operator==(const TypeNameText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const TypeNameText& a, const char* b) { return a.str() == b; }
    friend std::string operator+(const TypeNameText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const TypeNameText& b) { return a + b.str(); }
    friend std::string operator+(const TypeNameText& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const TypeNameText& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const TypeNameText& a) { return out << a.str(); }

private:
    // The number of the kept name equal to NAME, kept on its first use.
    static uint32_t Keep(const std::string& Name);
    // The kept name of number INDEX; it stays where it is for the program's life.
    static const std::string& Read(uint32_t Index);

    uint32_t index_ = 0;
};
