#include "tools/manual_page.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

#include "tools/tool_help.h"
#include "tools/viewer_location.h"

namespace zoro {

namespace {

bool OptionLike(std::string_view word) {
    const std::size_t start = word.find_first_not_of("[('\"|");
    return start != std::string_view::npos && word[start] == '-';
}

// The help's words for roff: backslashes shown as they are, and the hyphens of options as
// minus signs, so that they copy as typed.
std::string Escaped(std::string_view text) {
    std::string roff;
    std::size_t wordStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 0 || text[i - 1] == ' ') {
            wordStart = i;
        }
        const std::string_view word = text.substr(wordStart, text.find(' ', wordStart) - wordStart);
        roff += c == '\\' ? "\\e" : c == '-' && OptionLike(word) ? "\\-" : std::string(1, c);
    }
    return roff;
}

// A synopsis or a list's term with its fonts: options and literal words bold, the words
// the reader replaces (in capitals) italic.
std::string Marked(std::string_view text) {
    std::string roff;
    for (std::size_t i = 0; i < text.size();) {
        const auto inWord = [&](std::size_t at) {
            return at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) != 0 ||
                                        text[at] == '-' || text[at] == '_');
        };
        if (!inWord(i)) {
            roff += Escaped(text.substr(i, 1));
            ++i;
            continue;
        }
        std::size_t end = i;
        while (inWord(end)) {
            ++end;
        }
        const std::string_view word = text.substr(i, end - i);
        const auto any = [&](int (*test)(int)) {
            return std::any_of(word.begin(), word.end(),
                               [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
        };
        const bool upper = any(::isupper);
        const bool lower = any(::islower);
        const std::string escaped = Escaped(word);
        roff += word[0] == '-' || (lower && !upper) ? "\\fB" + escaped + "\\fR"
                : upper && !lower                   ? "\\fI" + escaped + "\\fR"
                                                    : escaped;
        i = end;
    }
    return roff;
}

// A line of text, never taken for a request.
std::string Line(const std::string& roff) {
    const bool control = !roff.empty() && (roff[0] == '.' || roff[0] == '\'');
    return (control ? "\\&" : "") + roff + "\n";
}

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        lines.push_back(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

bool ListLine(std::string_view line) {
    return line.size() > 2 && line.substr(0, 2) == "  ";
}

std::size_t Indent(std::string_view line) {
    return std::min(line.find_first_not_of(' '), line.size());
}

// A term of a list, and the lines that go on with its meaning.
struct ListItem {
    std::string_view line;
    std::vector<std::string_view> more;
};

// The column meanings start at where a term has no lines that go on: where most of the
// list's terms end with two spaces or more.
std::size_t VotedColumn(const std::vector<ListItem>& items) {
    std::map<std::size_t, int> votes;
    for (const ListItem& item : items) {
        const std::size_t gap = item.line.find("  ", 2);
        if (gap != std::string_view::npos) {
            ++votes[std::min(item.line.find_first_not_of(' ', gap), item.line.size())];
        }
    }
    const auto most = std::max_element(votes.begin(), votes.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return most != votes.end() ? most->first : 2;
}

// A tagged paragraph: the term, then its meaning from the column its lines go on at.
std::string TaggedParagraph(const ListItem& item, std::size_t voted) {
    const std::size_t column = item.more.empty() ? voted : Indent(item.more.front());
    const std::string_view line = item.line;
    const bool split = column > 2 && line.size() > column && line[column - 1] == ' ';
    const std::string_view term = line.substr(2, split ? column - 2 : std::string::npos);
    std::string meaning = split ? std::string(line.substr(column)) : std::string();
    for (const std::string_view more : item.more) {
        meaning += (meaning.empty() ? "" : " ") + std::string(more.substr(Indent(more)));
    }
    return ".TP\n" + Line(Marked(term.substr(0, term.find_last_not_of(' ') + 1))) +
           Line(Escaped(meaning));
}

// A list of the help as roff, a tagged paragraph for each term.
std::string List(const std::vector<std::string_view>& lines) {
    std::vector<ListItem> items;
    for (const std::string_view line : lines) {
        if (Indent(line) == 2 || items.empty()) {
            items.push_back({line, {}});
        } else {
            items.back().more.push_back(line);
        }
    }
    const std::size_t voted = VotedColumn(items);
    std::string roff;
    for (const ListItem& item : items) {
        roff += TaggedParagraph(item, voted);
    }
    return roff;
}

// The help as roff: its paragraphs filled, its lists tagged paragraphs.
std::string HelpAsRoff(std::string_view help) {
    const std::vector<std::string_view> lines = Lines(help);
    std::string roff;
    for (std::size_t i = 0; i < lines.size();) {
        std::vector<std::string_view> block;
        const bool list = ListLine(lines[i]);
        for (; i < lines.size() && !lines[i].empty() && ListLine(lines[i]) == list; ++i) {
            block.push_back(lines[i]);
        }
        if (block.empty()) {
            ++i;  // a blank line: the next block starts a paragraph of its own
        } else if (list) {
            roff += List(block);
        } else {
            std::string words;
            for (const std::string_view line : block) {
                words += (words.empty() ? "" : " ") + std::string(line);
            }
            roff += ".PP\n" + Line(Escaped(words));
        }
    }
    return roff;
}

// A command's help as the page gives it. The help names the folder this bmptool found the
// viewer in, in the build tree; the page is for every bmptool installed from the build, so
// it says where they look.
std::string PageHelp(const Command& command) {
    std::string help = CommandHelp(command);
    const std::string found = FindViewer().folder;
    const std::size_t at = found.empty() ? std::string::npos : help.find(Quoted(found));
    if (at != std::string::npos) {
        help.replace(at, Quoted(found).size(),
                     "the folder ZORO_VIEWER_DIR names, else " +
                         Quoted(ZORO_INSTALLED_VIEWER_FOLDER) + " beside bmptool");
    }
    return help;
}

}  // namespace

std::string ManualPage() {
    std::string page =
        ".\\\" Made by 'bmptool --manual' from the help of bmptool's commands.\n"
        ".TH BMPTOOL 1 \"\" \"bmptool " ZORO_VERSION
        "\" \"User Commands\"\n"
        ".nh\n.ad l\n"
        ".SH NAME\n"
        "bmptool \\- crop, tile, shrink, inspect, convert and rescale BMP files\n"
        ".SH SYNOPSIS\n"
        ".B bmptool\n[\\fB\\-v\\fR] \\fICOMMAND\\fR \\fIARGUMENTS\\fR...\n.br\n"
        ".B bmptool help\n[\\fICOMMAND\\fR]\n.br\n"
        ".B bmptool \\-\\-version\n"
        ".SH DESCRIPTION\n" +
        HelpAsRoff(std::string(kToolPurpose) + "\n" + std::string(kToolCommands) + "\n" +
                   std::string(kToolReading)) +
        ".SH OPTIONS\n" + HelpAsRoff(kToolOptions) + ".SH COMMANDS\n";
    for (const Command* command : Commands()) {
        page += ".SS " + std::string(command->name) + "\n.PP\n" +
                Line(Marked(CommandSynopsis(*command))) + HelpAsRoff(PageHelp(*command));
    }
    return page + ".SH EXIT STATUS\n" + HelpAsRoff(kExitStatus.substr(kExitStatusLabel.size())) +
           ".SH ENVIRONMENT\n"
           ".TP\n.B LD_LIBRARY_PATH\n"
           "\\fBcrop \\-\\-reading contract\\fR loads the module by its file name as the "
           "system loads libraries: a folder named here that holds one comes before the "
           "folder of bmptool's run path. \\fB\\-\\-module\\fR \\fIPATH\\fR names the "
           "module itself.\n"
           ".TP\n.B ZORO_VIEWER_DIR\n"
           "a folder holding the viewer that \\fBpyramid \\-\\-viewer\\fR copies beside its "
           "page; without it, \\fB" ZORO_INSTALLED_VIEWER_FOLDER "\\fR beside bmptool.\n";
}

}  // namespace zoro
