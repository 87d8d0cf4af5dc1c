#include "completion.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "conventions.h"
#include "fendrel/dispatch.h"
#include "fendrel/meanings.h"
#include "key_figures.h"
#include "portfolio.h"

namespace fendrel {

namespace {

using Words = std::vector<std::string>;

// What the word at the cursor may become: a file's name, or one of the candidates.
struct Completion {
    bool files = false;
    Words candidates;
};

// A word that a command takes as NAME=VALUE, with the values it takes by name.
struct Named_word {
    std::string name;
    Words values;
    bool is_list = false;  // values parted by commas
};

const Words Flag_values = {"true", "false"};

Words Strings(const std::vector<std::string_view>& names) { return Words(names.begin(), names.end()); }

Words Concatenated(Words first, const Words& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The names that start with what is typed, each written after prefix.
Completion Choices(std::string_view typed, const Words& names, const std::string& prefix = "") {
    Completion completion;
    for (const std::string& name : names)
        if (name.starts_with(typed)) completion.candidates.push_back(prefix + name);
    return completion;
}

Words Command_names(const CLI::App& app) {
    Words names;
    for (const CLI::App* command : app.get_subcommands({})) names.push_back(command->get_name());
    return names;
}

Words Method_names() {
    Words names;
    for (const Method_entry& method : Method_table()) names.emplace_back(method.name);
    return names;
}

// What fendrel codes takes: the code tables, and the parameters that take one.
Words Code_names() {
    Words names;
    for (const Code_table& table : Code_tables()) names.emplace_back(table.name);
    for (const Method_meaning& method : Method_meanings())
        for (const Parameter_meaning& parameter : method.params)
            if (!parameter.codes.empty() && std::find(names.begin(), names.end(), parameter.name) == names.end())
                names.emplace_back(parameter.name);
    return names;
}

// The values a parameter takes by name: true and false for a flag, the labels of its codes.
Words Parameter_values(const Parameter_meaning& parameter) {
    if (parameter.unit == Unit::Flag) return Flag_values;
    const Code_table* table = parameter.codes.empty() ? nullptr : Find_code_table(parameter.codes);
    return table ? Strings(Code_labels(*table)) : Words{};
}

std::vector<Named_word> Parameter_words(const Method_entry& method) {
    const Method_meaning* meaning = Find_method_meaning(method.name);
    std::vector<Named_word> words;
    for (std::size_t i = 0; i < method.params.size(); ++i)
        words.push_back({std::string(method.params[i].name), meaning ? Parameter_values(meaning->params[i]) : Words{}});
    return words;
}

// calendar= (names parted by commas) and market=, where the method takes them.
std::vector<Named_word> Convention_words(const Method_entry& method) {
    std::vector<Named_word> words;
    if (Takes_convention(method, Calendar_word))
        words.push_back({std::string(Calendar_word), Strings(Calendar_names()), true});
    if (Takes_convention(method, Market_word)) words.push_back({std::string(Market_word), Strings(Market_names())});
    return words;
}

// The key figures by label, parted by commas: value's figures= and portfolio's --figures.
Named_word Figures_word(std::string name) { return {std::move(name), Strings(Figure_labels()), true}; }

// A word of value beside Cashflow's parameters, with the values it takes by name.
Named_word Own_word(const Portfolio::Own_column& column) {
    using Kind = Portfolio::Column_kind;
    std::string name(column.name);
    if (column.kind == Kind::Figures) return Figures_word(name);
    if (column.kind == Kind::Price_type) return {name, Strings(Code_labels(*Find_code_table("driving_type")))};
    if (column.kind == Kind::Simple_first_period) return {name, Flag_values};
    if (column.kind == Kind::Calendar) return {name, Strings(Calendar_names()), true};
    if (column.kind == Kind::Market) return {name, Strings(Market_names())};
    return {name, {}};
}

// The words of value: Cashflow's parameters and the portfolio's own columns but id.
std::vector<Named_word> Value_words() {
    std::vector<Named_word> words = Parameter_words(*Find_method("Cashflow"));
    for (const Portfolio::Own_column& column : Portfolio::Own_columns)
        if (column.kind != Portfolio::Column_kind::Id) words.push_back(Own_word(column));
    return words;
}

// The name of a NAME=VALUE word; empty for any other word.
std::string_view Name_of(std::string_view word) {
    const auto eq = word.find('=');
    return eq == std::string_view::npos ? std::string_view() : word.substr(0, eq);
}

bool Gives(const Words& words, std::string_view name) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return Same_name(Name_of(w), name); });
}

// A value of a named word; in a list, a label not listed yet after the last comma.
Completion Complete_value(const Named_word& word, std::string_view typed, const std::string& prefix) {
    if (!word.is_list) return Choices(typed, word.values, prefix);
    const auto comma = typed.rfind(',');
    const std::string listed(comma == std::string_view::npos ? std::string_view() : typed.substr(0, comma + 1));
    Words unlisted;
    for (const std::string& value : word.values)
        if (("," + listed).find("," + value + ",") == std::string::npos) unlisted.push_back(value);
    return Choices(typed.substr(listed.size()), unlisted, prefix + listed);
}

// The word at the cursor among NAME=VALUE arguments: a value of the word it names, or the
// name of a word that the others do not give, by name or as one of the first by_position.
Completion Complete_argument(const std::vector<Named_word>& words, const Words& others, std::size_t by_position,
                             std::string_view typed) {
    if (const std::string_view name = Name_of(typed); !name.empty()) {
        const auto word =
            std::find_if(words.begin(), words.end(), [&](const Named_word& w) { return Same_name(w.name, name); });
        if (word == words.end()) return {};
        const std::size_t value_at = name.size() + 1;
        return Complete_value(*word, typed.substr(value_at), std::string(typed.substr(0, value_at)));
    }
    Words open;
    for (std::size_t i = by_position; i < words.size(); ++i)
        if (!Gives(others, words[i].name)) open.push_back(words[i].name + "=");
    return Choices(typed, open);
}

// The option a word names, as --format or --format=json; none for any other word.
const CLI::Option* Option_named(const CLI::App& command, std::string_view word) {
    if (!word.starts_with('-')) return nullptr;
    const std::string name(word.substr(0, word.find('=')));
    for (const CLI::Option* option : command.get_options())
        if (option->nonpositional() && option->check_name(name)) return option;
    return nullptr;
}

bool Takes_value(const CLI::Option& option) { return option.get_expected_min() > 0; }

// Whether the next word is the value of this one: --format, not --format=json nor --json.
bool Value_follows(const CLI::App& command, std::string_view word) {
    const CLI::Option* option = Option_named(command, word);
    return option && Takes_value(*option) && word.find('=') == std::string_view::npos;
}

// The values an option takes: the figures' labels for --figures; those its type name lists
// (table|json|csv); nothing where it takes a number.
Completion Complete_option_value(const CLI::Option& option, std::string_view typed, const std::string& prefix) {
    if (option.check_lname("figures")) return Complete_value(Figures_word(option.get_name()), typed, prefix);
    const std::string type = option.get_type_name();
    if (type.find('|') == std::string::npos) return {};
    Words values;
    for (std::size_t from = 0, bar; from <= type.size(); from = bar + 1) {
        bar = std::min(type.find('|', from), type.size());
        values.push_back(type.substr(from, bar - from));
    }
    return Choices(typed, values, prefix);
}

// The long options of a command that no word names yet.
Words Options_left(const CLI::App& command, const Words& words) {
    Words names;
    for (const CLI::Option* option : command.get_options()) {
        const bool given = std::any_of(words.begin(), words.end(),
                                       [&](const std::string& w) { return Option_named(command, w) == option; });
        if (!given)
            for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    }
    return names;
}

// The words that are neither options of the command nor their values.
Words Operands(const CLI::App& command, const Words& words) {
    Words operands;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (!Option_named(command, words[i]))
            operands.push_back(words[i]);
        else if (Value_follows(command, words[i]))
            ++i;
    }
    return operands;
}

// After call: the method, then its parameters by name, those given by position left out.
Completion Complete_call(const Words& operands, const Words& later, std::string_view typed) {
    if (operands.empty()) return Choices(typed, Method_names());
    const Method_entry* method = Find_method(operands.front());
    if (!method) return {};
    const Words arguments(operands.begin() + 1, operands.end());
    const auto by_position =
        std::find_if(arguments.begin(), arguments.end(), [](const std::string& w) { return !Name_of(w).empty(); }) -
        arguments.begin();
    std::vector<Named_word> words = Parameter_words(*method);
    for (Named_word& word : Convention_words(*method)) words.push_back(std::move(word));
    return Complete_argument(words, Concatenated(arguments, later), by_position, typed);
}

// The operand of the commands that take one.
Completion Complete_operand(const CLI::App& app, const CLI::App& command, std::string_view typed) {
    const std::string& name = command.get_name();
    if (name == "methods") return Choices(typed, Method_names());
    if (name == "codes") return Choices(typed, Code_names());
    if (name == "help") return Choices(typed, Concatenated(Command_names(app), Method_names()));
    if (name == "portfolio") return {.files = true, .candidates = {}};
    if (name == "holidays") return Choices(typed, Strings(Calendar_names()));
    return {};
}

// The word at the cursor: a command or an option of the program; an option's value; an
// option of the command; what the command takes beside its options.
Completion Complete(const CLI::App& app, const Words& words, std::size_t cursor) {
    const std::string& typed = words[cursor];
    if (cursor == 0) return Choices(typed, Concatenated(Command_names(app), Options_left(app, {})));
    const Words names = Command_names(app);
    if (std::find(names.begin(), names.end(), words.front()) == names.end()) return {};
    const CLI::App& command = *app.get_subcommand(words.front());
    const Words before(words.begin() + 1, words.begin() + cursor), after(words.begin() + cursor + 1, words.end());
    if (!before.empty() && Value_follows(command, before.back()))
        return Complete_option_value(*Option_named(command, before.back()), typed, "");
    if (typed.starts_with('-')) {
        const auto eq = typed.find('=');
        const CLI::Option* option = Option_named(command, typed);
        if (option && eq != std::string::npos)
            return Complete_option_value(*option, typed.substr(eq + 1), typed.substr(0, eq + 1));
        return Choices(typed, Options_left(command, Concatenated(before, after)));
    }
    const Words operands = Operands(command, before), later = Operands(command, after);
    if (command.get_name() == "call") return Complete_call(operands, later, typed);
    if (command.get_name() == "value") return Complete_argument(Value_words(), Concatenated(operands, later), 0, typed);
    return operands.empty() ? Complete_operand(app, command, typed) : Completion{};
}

}  // namespace

bool Print_completions(const CLI::App& app, const std::vector<std::string>& args, std::ostream& out) {
    std::size_t cursor = 0;
    if (args.empty()) return false;
    const std::string& number = args.front();
    const auto [end, fault] = std::from_chars(number.data(), number.data() + number.size(), cursor);
    if (fault != std::errc() || end != number.data() + number.size() || cursor + 1 >= args.size()) return false;
    const Completion completion = Complete(app, Words(args.begin() + 1, args.end()), cursor);
    out << (completion.files ? "files\n" : "words\n");
    for (const std::string& candidate : completion.candidates) out << candidate << '\n';
    return true;
}

}  // namespace fendrel
