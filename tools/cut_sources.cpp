/*
 * Turns a note about a source that ends before its pixel data into a warning, or, with
 * --fail-on-cut, into a failure that refuses the source.
 */
#include "tools/cut_sources.h"

namespace zoro {

bool AcceptCutSource(std::string_view command, const ParsedArguments& arguments,
                     const std::string& path, const SourceHeaders& headers, Reading reading) {
    const std::string note = ShortSourceNote(path, headers, reading);
    if (note.empty()) {
        return true;
    }
    if (arguments.Has(kFailOnCutOption.name)) {
        // The note's last "; " part is replaced by the refusal text; when there is no "; ", rfind
        // gives npos and the whole note is kept.
        const std::size_t rest = note.rfind("; ");
        ReportFailure(command, note.substr(0, rest) + "; nothing was written (--fail-on-cut)");
        return false;
    }
    ReportWarning(command, note);
    return true;
}

}  // namespace zoro
