// What the command says about the methods and their codes, made from the dispatch table
// and the table of meanings.
#pragma once

#include <string>

#include "fendrel/dispatch.h"
#include "fendrel/meanings.h"

namespace fendrel {

std::string Method_list();                             // the methods, their ids and parameters
std::string Parameter_list(const Method_entry& method);  // one line a parameter, with its meaning
std::string Method_help(const Method_entry& method);     // the method, its parameters and their codes
std::string Code_table_list();                         // the code tables, one a line
std::string Code_table_text(const Code_table& table);  // its values and their meanings

// The code table of that name or of a parameter that takes it; an unknown name is a usage
// error that suggests the nearest.
const Code_table& Code_table_named(const std::string& name);

// The words of fendrel value and the columns of a portfolio, for their help.
std::string Value_words_help();

// The methods and the code tables in Markdown: the README's reference section.
std::string Markdown_reference();

}  // namespace fendrel
