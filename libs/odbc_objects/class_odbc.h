// The global "ODBC": the program's one ODBC context. Called with an SQL
// text it runs the query with the connection parameters as they are then
// and gives the whole result (a query value, libs/odbc_objects/var_odbc.h);
// its member Result is the return code of the query's failing call (0 when
// none failed), its member Param the parameter object.
//
// A query never raises: a refused connection or a failing statement gives
// an empty result, and Result tells. SQL is text the script builds; the
// parameters go into the connection string braced, so a value cannot add
// attributes of its own.
#pragma once

#include <memory>
#include <string>

#include "engine/values/object_type.h"
#include "libs/odbc/odbc_cmd.h"

class ClassODBC;

// The parameter object ODBC.Param: the connection parameters as name=value
// pairs, names compared without regard to Latin letter case. Read and
// written by index, set in bulk from an Array (member Set), emptied
// (member Clear). Its storage is the creator it belongs to.
class varParam : public _Object_ {
public:
    std::string GetTypeName() override;
    void SetCallName() override;
    _VAR_* Index(_VAR_* Key) override;
    void SetIndex(_VAR_* Key, _VAR_* V) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

private:
    // The context of the current value's creator; none without creator.
    TODBC* Context();
};

class ClassODBC : public _Object_ {
public:
    // Loads the driver manager and sets up the environment; raises
    // ODBCError when either fails.
    ClassODBC();
    ~ClassODBC() override;

    std::string GetTypeName() override;
    void SetCallName() override;
    // A value of the creator has the creator as its storage.
    void* NewData() override;
    void FreeData(void*& Data) override;

    _VAR_* Call(GrafVarArray* Args) override;
    _VAR_* Member(const std::string& Name, _VAR_* V, bool IsSet) override;
    bool HasMember(const std::string& Name) override;

    TODBC Context;
    // The value ODBC.Param, owned here; the same value every time.
    _VAR_* Param() const { return param_.get(); }

private:
    std::unique_ptr<varParam> paramType_;
    std::unique_ptr<_VAR_> param_;
};

// Makes the creator and appends it to the System table as "ODBC". Raises
// ODBCError when the driver manager cannot be loaded; nothing is appended
// then. A second call does nothing.
void ClassODBCStartup();
// Frees the creator, after the engine's tables (and the System value over
// it) are released; nothing when it was not made.
void ClassODBCShutdown();
