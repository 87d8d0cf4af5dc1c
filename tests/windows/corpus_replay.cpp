// Replays batch requests through the server and answers each as `fendrel batch` does, so
// that the two can be compared byte for byte: the result or the error, every argument
// after the call and the messages, each value with its kind and its exact bits.
// The server is loaded from the file given and called late bound by name, every
// argument by reference; its messages are routed to the debugger output and caught here.
// Usage: corpus_replay FENDREL.DLL < calls.jsonl > answers.jsonl
#include <windows.h>
#include <initguid.h>

#include "server_file.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "calls.h"
#include "conversion.h"

using namespace fendrel;

namespace {

// One call by name, every argument a reference to a variable of this client, so that
// the server's write-back shows in them as in the command's answer.
Call_outcome Call_server(IDispatch* server, const Method_entry& method, const std::vector<Variant>& args) {
    Call_outcome outcome;
    outcome.method = &method;
    std::vector<Owned_variant> variables(args.size());
    std::vector<VARIANT> references(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        To_variant(args[i], variables[i].value);
        VARIANT& reference = references[args.size() - 1 - i];  // the last argument comes first
        VariantInit(&reference);
        V_VT(&reference) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&reference) = &variables[i].value;
    }
    std::wstring name = Wide_from_utf8(std::string(method.name));
    LPOLESTR names[] = {name.data()};
    DISPID member = DISPID_UNKNOWN;
    server->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member);
    DISPPARAMS params{references.data(), nullptr, static_cast<UINT>(references.size()), 0};
    Owned_variant result;
    EXCEPINFO details{};
    debug_output = &outcome.messages;
    HRESULT status =
        server->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result.value, &details, nullptr);
    debug_output = nullptr;
    if (SUCCEEDED(status)) {
        outcome.result = From_variant(result.value);
    } else {
        const HRESULT failure = status == DISP_E_EXCEPTION ? details.scode : status;
        const BSTR description = details.bstrDescription;
        outcome.error = Automation_error(Error_number_of(failure),
                                         To_utf8(std::u16string(reinterpret_cast<const char16_t*>(description),
                                                                SysStringLen(description))));
        SysFreeString(details.bstrSource);
        SysFreeString(details.bstrDescription);
    }
    for (const Owned_variant& variable : variables) outcome.args.push_back(From_variant(variable.value));
    // Answered in the command's form, which names an omitted argument.
    if (outcome.error) outcome.error = Naming_the_omitted(*outcome.error, method, outcome.args);
    return outcome;
}

struct Request {
    const Method_entry* method = nullptr;
    std::vector<Variant> args;  // one per parameter
};

Request Read_request(const std::string& line) {
    nlohmann::json request = nlohmann::json::parse(line);
    Request read{&Method_named(request.at("method").get<std::string>()), {}};
    std::vector<Variant> positional;
    for (auto& a : request.value("args", nlohmann::json::array())) positional.push_back(From_json(std::move(a)));
    Named_arguments named;
    nlohmann::json named_values = request.value("named", nlohmann::json::object());
    for (auto& [name, value] : named_values.items()) named.emplace_back(name, From_json(std::move(value)));
    read.args = Arrange_arguments(*read.method, std::move(positional), named);
    return read;
}

// A line that is no request gets the command's own answer, which never reaches a method.
void Answer(IDispatch* server, const std::string& line) {
    Request request;
    try {
        request = Read_request(line);
    } catch (const std::exception&) {
        Write_batch_answer(std::cout, line);
        std::cout << '\n';
        return;
    }
    Write_response(std::cout, Call_server(server, *request.method, request.args));
    std::cout << '\n';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corpus_replay FENDREL.DLL < calls.jsonl\n");
        return 2;
    }
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    SetEnvironmentVariableW(L"FENDREL_MESSAGES", L"debugger");
    AddVectoredExceptionHandler(1, Catch_debug_output);
    CoInitialize(nullptr);
    int status = 0;
    {
        Com_ref<IDispatch> server = Server_from(argv[1]);
        if (!server.get()) {
            std::fprintf(stderr, "cannot load the server from the file given\n");
            status = 1;
        }
        std::string line;
        while (server.get() && std::getline(std::cin, line)) Answer(server.get(), line);
    }
    CoUninitialize();
    return status;
}
