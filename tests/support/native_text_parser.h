#pragma once
// A small parser of the text form of native files for tests: fields with
// their values (strings without quotes) and blocks, comment lines in order
// and the top-level field names, independent of the codec's own reader.

#include <algorithm>
#include <string>
#include <vector>

namespace native_text {
struct Field
{
    std::string name;
    std::vector<std::string> values;  // strings without their quotes
    std::vector<Field> block;
    bool hasBlock = false;

    const Field* Find(const std::string& wanted, int occurrence = 0) const
    {
        for (const Field& field : block)
            if (field.name == wanted && occurrence-- == 0) return &field;
        return nullptr;
    }
    std::vector<const Field*> All(const std::string& wanted) const
    {
        std::vector<const Field*> found;
        for (const Field& field : block)
            if (field.name == wanted) found.push_back(&field);
        return found;
    }
};

struct Text
{
    Field top;
    std::vector<std::string> comments;  // every comment line, in order, without ';'
    std::vector<std::string> topNames;  // top-level fields in order
};

inline std::vector<std::string> SplitValues(const std::string& text)
{
    std::vector<std::string> values;
    std::string current;
    bool quoted = false, any = false;
    for (char c : text)
    {
        if (c == '"')
        {
            quoted = !quoted;
            any = true;
        }
        else if (c == ',' && !quoted)
        {
            values.push_back(current);
            current.clear();
            any = false;
        }
        else if (quoted || (c != ' ' && c != '\t'))
        {
            current += c;
            any = true;
        }
    }
    if (any || !values.empty()) values.push_back(current);
    return values;
}

inline Text Parse(const std::string& file)
{
    Text text;
    std::vector<Field*> stack{&text.top};
    size_t at = 0;
    while (at < file.size())
    {
        size_t end = file.find('\n', at);
        if (end == std::string::npos) end = file.size();
        std::string line = file.substr(at, end - at);
        at = end + 1;
        // Raw values go on a line of their own after their comma.
        while (!line.empty() && line.back() == ',' && at < file.size())
        {
            end = file.find('\n', at);
            if (end == std::string::npos) end = file.size();
            line += file.substr(at, end - at);
            at = end + 1;
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        line = line.substr(first);
        if (line[0] == ';')
        {
            text.comments.push_back(line.substr(1));
            continue;
        }
        if (line == "}")
        {
            stack.pop_back();
            continue;
        }
        if (line[0] == ',')
        {
            // A long field goes on after a line break.
            Field& last = stack.back()->block.back();
            const bool opens = line.back() == '{' && std::count(line.begin(), line.end(), '"') % 2 == 0;
            if (opens) line.pop_back();
            std::vector<std::string> more = SplitValues(line.substr(1));
            last.values.insert(last.values.end(), more.begin(), more.end());
            if (opens)
            {
                last.hasBlock = true;
                stack.push_back(&last);
            }
            continue;
        }
        const size_t colon = line.find(':');
        Field field;
        field.name = line.substr(0, colon);
        std::string rest = line.substr(colon + 1);
        field.hasBlock = !rest.empty() && rest.back() == '{' && std::count(rest.begin(), rest.end(), '"') % 2 == 0;
        if (field.hasBlock) rest.pop_back();
        field.values = SplitValues(rest);
        if (stack.size() == 1) text.topNames.push_back(field.name);
        stack.back()->block.push_back(field);
        if (field.hasBlock) stack.push_back(&stack.back()->block.back());
    }
    return text;
}
}  // namespace native_text
