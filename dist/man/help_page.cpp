// Makes a program's --help text (a C++ header) and its manual page (troff)
// from one source, so the two cannot tell different stories.
//
//   tonelift_help_page SOURCE --version V --date YYYY-MM-DD HEADER PAGE
//
// The source is plain text with a few directives at the start of a line:
//   # ...            a comment
//   =name PROGRAM    the program's name
//   =summary TEXT    the manual's one-line description (its NAME section)
//   =commands A B    commands that also answer "PROGRAM A --help"
//   =help            the lines that follow are printed by --help as written
//   =end             the lines that follow are for the manual page only
//   =section TITLE   the lines that follow go to this section of the manual
// A "Usage:" line and the indented lines under it become the manual's
// SYNOPSIS. In a section, "term  description" lines (two spaces or more
// between them) become tagged paragraphs; more deeply indented lines continue
// them, and a more deeply indented term nests under the one above.

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Source {
    std::string name;
    std::string summary;
    std::vector<std::string> commands;
    std::vector<std::string> help;                    // --help's lines
    std::vector<std::string> synopsis;                // usage lines, trimmed
    std::vector<std::string> sectionOrder;            // first appearance
    std::map<std::string, std::vector<std::string>> sections;
};

[[noreturn]] void die(const std::string& message)
{
    std::cerr << "tonelift_help_page: " << message << '\n';
    std::exit(1);
}

size_t indentOf(const std::string& line)
{
    const size_t first = line.find_first_not_of(' ');
    return first == std::string::npos ? line.size() : first;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool blank(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

Source readSource(const std::string& path)
{
    std::ifstream file(path);
    if (!file)
        die("cannot read " + path);
    Source source;
    bool inHelp = false;
    bool inUsage = false;
    std::string section;
    int lineNumber = 0;
    for (std::string line; std::getline(file, line);) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find('\t') != std::string::npos)
            die(path + ":" + std::to_string(lineNumber) + ": a tab; indent with spaces");
        if (startsWith(line, "#"))
            continue;
        if (startsWith(line, "=")) {
            const size_t space = line.find(' ');
            const std::string directive = line.substr(1, space == std::string::npos ? std::string::npos : space - 1);
            const std::string argument = space == std::string::npos ? std::string() : trimmed(line.substr(space + 1));
            if (directive == "name")
                source.name = argument;
            else if (directive == "summary")
                source.summary = argument;
            else if (directive == "commands")
                source.commands = words(argument);
            else if (directive == "help")
                inHelp = true;
            else if (directive == "end")
                inHelp = false;
            else if (directive == "section") {
                section = argument;
                if (!source.sections.count(section))
                    source.sectionOrder.push_back(section);
                source.sections[section];
            } else
                die(path + ":" + std::to_string(lineNumber) + ": unknown directive =" + directive);
            inUsage = false;
            continue;
        }
        if (inHelp)
            source.help.push_back(line);
        if (inHelp && startsWith(line, "Usage:")) {
            inUsage = true;
            const std::string rest = trimmed(line.substr(6));
            if (!rest.empty())
                source.synopsis.push_back(rest);
            continue;
        }
        if (inUsage && !blank(line) && indentOf(line) > 0) {
            source.synopsis.push_back(trimmed(line));
            continue;
        }
        inUsage = false;
        if (section.empty()) {
            if (blank(line))
                continue;
            die(path + ":" + std::to_string(lineNumber) + ": text before the first =section");
        }
        source.sections[section].push_back(line);
    }
    if (source.name.empty() || source.summary.empty())
        die(path + ": =name and =summary are needed");
    if (source.synopsis.empty())
        die(path + ": the help text needs a Usage: line");
    return source;
}

// --- The manual page ---------------------------------------------------------

// Running text: backslashes and a leading dot or quote are troff's own;
// a hyphen that starts an option is a minus sign.
std::string escaped(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\')
            out += "\\e";
        else if (c == '-' && (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]))))
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// One word of a command line: options and literal words bold, placeholders
// (upper-case words such as FILE, OUT or FILE.json) italic, brackets, bars
// and ellipses plain.
std::string syntaxWord(const std::string& word)
{
    size_t begin = 0;
    size_t end = word.size();
    while (begin < end && std::string("[(|").find(word[begin]) != std::string::npos)
        ++begin;
    while (end > begin) {
        if (end - begin >= 3 && word.compare(end - 3, 3, "...") == 0)
            end -= 3;
        else if (std::string("]),|").find(word[end - 1]) != std::string::npos)
            --end;
        else
            break;
    }
    const std::string core = word.substr(begin, end - begin);
    const std::string stem = core.substr(0, core.find('.'));
    bool hasUpper = false;
    bool hasLower = false;
    for (const char c : stem) {
        hasUpper = hasUpper || std::isupper(static_cast<unsigned char>(c));
        hasLower = hasLower || std::islower(static_cast<unsigned char>(c));
    }
    const bool placeholder = hasUpper && !hasLower && stem.find('_') == std::string::npos;
    const bool literal = !core.empty() && (core[0] == '-' || std::isalpha(static_cast<unsigned char>(core[0])));
    // Every hyphen a minus sign: a name to type neither breaks nor changes.
    std::string styled;
    for (const char c : escaped(core))
        styled += c == '-' && (styled.empty() || styled.back() != '\\') ? std::string("\\-") : std::string(1, c);
    if (placeholder)
        styled = "\\fI" + styled + "\\fR";
    else if (literal)
        styled = "\\fB" + styled + "\\fR";
    return escaped(word.substr(0, begin)) + styled + escaped(word.substr(end));
}

// An option and its value stay on one line: inside brackets the spaces do
// not break.
std::string syntax(const std::string& text)
{
    std::string out;
    int depth = 0;
    for (const std::string& word : words(text)) {
        if (!out.empty())
            out += depth > 0 ? "\\ " : " ";
        out += syntaxWord(word);
        for (const char c : word)
            depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    }
    return out;
}

struct Entry {
    size_t indent;
    std::string term;
    std::string description;
};

// "  --quality Q    JPEG quality ..." -> indent, term, description.
bool splitEntry(const std::string& line, Entry& entry)
{
    const size_t indent = indentOf(line);
    const size_t gap = line.find("  ", indent);
    if (gap == std::string::npos || gap == indent)
        return false;
    const size_t description = line.find_first_not_of(' ', gap);
    if (description == std::string::npos)
        return false;
    const std::string term = line.substr(indent, gap - indent);
    if (term.size() > 32 || term.back() == '.' || term.back() == ',' || term.back() == ':')
        return false;
    entry = {indent, term, line.substr(description)};
    return true;
}

// A heading such as "Options:" names its section already.
bool heading(const std::string& line)
{
    return !line.empty() && std::isupper(static_cast<unsigned char>(line[0])) && line.back() == ':' &&
           line.find("  ") == std::string::npos && words(line).size() <= 3;
}

void writeSection(std::ostream& page, const std::vector<std::string>& lines)
{
    std::vector<size_t> levels; // indents of the open entries, outermost first
    bool inParagraph = false;
    auto closeEntriesDownTo = [&](size_t depth) {
        while (levels.size() > depth) {
            levels.pop_back();
            if (!levels.empty())
                page << ".RE\n";
        }
    };
    bool inExample = false;
    auto closeExample = [&] {
        if (inExample)
            page << ".fi\n.RE\n";
        inExample = false;
    };
    for (const std::string& line : lines) {
        const size_t indent = indentOf(line);
        // A command to type: indented by four, outside any entry.
        if (levels.empty() && !blank(line) && indent >= 4) {
            if (!inExample)
                page << ".PP\n.RS 4\n.nf\n";
            inExample = true;
            page << escaped(line.substr(4)) << '\n';
            continue;
        }
        closeExample();
        if (blank(line)) {
            inParagraph = false;
            continue;
        }
        if (indent == 0 && heading(line))
            continue;
        Entry entry;
        if (splitEntry(line, entry)) {
            while (!levels.empty() && levels.back() >= indent)
                closeEntriesDownTo(levels.size() - 1);
            if (!levels.empty())
                page << ".RS\n";
            levels.push_back(indent);
            page << ".TP\n" << syntax(entry.term) << '\n' << escaped(entry.description) << '\n';
            inParagraph = false;
            continue;
        }
        if (!levels.empty() && indent > levels.back()) {
            page << escaped(trimmed(line)) << '\n';
            continue;
        }
        closeEntriesDownTo(0);
        if (!inParagraph)
            page << ".PP\n";
        page << escaped(trimmed(line)) << '\n';
        inParagraph = true;
    }
    closeExample();
    closeEntriesDownTo(0);
}

std::string upper(std::string text)
{
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

void writePage(const Source& source, const std::string& version, const std::string& date, std::ostream& page)
{
    page << ".\\\" Made by the build from " << source.name << ".help; edit that file instead.\n"
         << ".TH " << upper(escaped(source.name)) << " 1 " << date << " \"Tonelift " << version
         << "\" \"User Commands\"\n"
         // Options and paths read better unbroken and unstretched.
         << ".nh\n.ad l\n"
         << ".SH NAME\n"
         << escaped(source.name) << " \\- " << escaped(source.summary) << '\n'
         << ".SH SYNOPSIS\n";
    for (size_t i = 0; i < source.synopsis.size(); ++i) {
        if (i > 0)
            page << ".br\n";
        page << syntax(source.synopsis[i]) << '\n';
    }
    for (const std::string& title : source.sectionOrder) {
        page << ".SH " << upper(title) << '\n';
        writeSection(page, source.sections.at(title));
    }
}

// --- The header --------------------------------------------------------------

std::string literal(const std::vector<std::string>& lines, const std::string& indent = "    ")
{
    std::string out;
    for (const std::string& line : lines) {
        out += "\n" + indent + "\"";
        for (const char c : line) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += "\\n\"";
    }
    return out.empty() ? std::string(" \"\"") : out;
}

// "PROGRAM COMMAND --help": the usage lines of COMMAND and its entry, with
// everything indented under it.
std::vector<std::string> commandHelp(const Source& source, const std::string& command)
{
    std::vector<std::string> usage;
    std::vector<std::string> entry;
    bool inUsage = false;
    bool inEntry = false;
    for (const std::string& line : source.help) {
        if (startsWith(line, "Usage:")) {
            inUsage = true;
            continue;
        }
        if (inUsage && !blank(line) && indentOf(line) > 0) {
            if (startsWith(trimmed(line), source.name + " " + command + " "))
                usage.push_back("  " + trimmed(line));
            continue;
        }
        inUsage = false;
        Entry split;
        if (indentOf(line) == 0 && splitEntry(line, split) && split.term == command)
            inEntry = true;
        else if (inEntry && (blank(line) || indentOf(line) == 0))
            inEntry = false;
        if (inEntry)
            entry.push_back(line);
    }
    if (usage.empty() || entry.empty())
        die("no usage line or entry for the command " + command);
    std::vector<std::string> lines{"Usage:"};
    lines.insert(lines.end(), usage.begin(), usage.end());
    lines.push_back(std::string());
    lines.insert(lines.end(), entry.begin(), entry.end());
    return lines;
}

void writeHeader(const Source& source, std::ostream& header)
{
    std::vector<std::string> help = source.help;
    while (!help.empty() && blank(help.back()))
        help.pop_back();
    header << "// Made by the build from " << source.name << ".help; edit that file instead.\n"
           << "#pragma once\n\n"
           << "#include <string_view>\n\n"
           << "namespace ToneliftHelp {\n\n"
           << "// What " << source.name << " --help prints.\n"
           << "inline constexpr char kText[] =" << literal(help) << ";\n";
    if (!source.commands.empty()) {
        header << "\n// What \"" << source.name << " COMMAND --help\" prints; nullptr for no such command.\n"
               << "inline const char* commandText(std::string_view command)\n{\n";
        for (const std::string& command : source.commands)
            header << "    if (command == \"" << command << "\")\n        return" << literal(commandHelp(source, command), "            ")
                   << ";\n";
        header << "    return nullptr;\n}\n";
    }
    header << "\n} // namespace ToneliftHelp\n";
}

// Written beside the target and renamed over it, so that an interrupted build
// never leaves half a file that looks up to date.
void writeFile(const std::string& path, const std::string& content)
{
    const std::string partial = path + ".partial";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file << content;
        if (!file.flush())
            die("cannot write " + partial);
    }
    if (std::rename(partial.c_str(), path.c_str()) != 0)
        die("cannot write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string version = "0";
    std::string date = "1970-01-01";
    std::vector<std::string> paths;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--version" && i + 1 < arguments.size())
            version = arguments[++i];
        else if (arguments[i] == "--date" && i + 1 < arguments.size())
            date = arguments[++i];
        else
            paths.push_back(arguments[i]);
    }
    if (paths.size() != 3)
        die("usage: tonelift_help_page SOURCE --version V --date YYYY-MM-DD HEADER PAGE");
    const Source source = readSource(paths[0]);
    std::ostringstream header;
    writeHeader(source, header);
    std::ostringstream page;
    writePage(source, version, date, page);
    writeFile(paths[1], header.str());
    writeFile(paths[2], page.str());
    return 0;
}
