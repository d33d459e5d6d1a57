/*
 * Joins layered script error messages, raises them as ScriptError, and recovers the text of
 * whatever exception is being handled.
 */
#include "engine/errors/script_error.h"

std::string ChainErrorText(const std::string& inner, const std::string& outer) {
    std::string text;
    // Five bytes for the CR LF and "<  " joiner.
    text.reserve(inner.size() + outer.size() + 5);
    text += inner;
    text += "\r\n<  ";
    text += outer;
    return text;
}

void RaiseScriptError(const std::string& text) { throw ScriptError(text); }

void RaiseScriptError(const std::string& inner, const std::string& outer) {
    throw ScriptError(ChainErrorText(inner, outer));
}

std::string CurrentErrorMessage() {
    try {
        // Rethrows the handled exception so the catches below sort it by type.
        throw;
    } catch (const ScriptError& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}
