#include "data/builtins_json.h"

#include <cstdio>
#include <string>

#include "code/builtin_accessor.h"
#include "data/json_ds.h"
#include "value/conversion.h"
#include "value/ref_string.h"

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // A string without text unless the id names a map (read as "").
    QXCreateString(&result, static_cast<const char*>(nullptr));
    if (argc < 1) return;
    std::string text;
    if (JsonEncodeMap(QXGetInt32(args, 0), &text)) QXCreateString(&result, text.c_str());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int id = -1;
    const RValue* arg = argc > 0 ? &args[0] : nullptr;
    if (arg != nullptr && KIND_RValue(arg) == VALUE_STRING && arg->pRefString != nullptr &&
        arg->pRefString->get() != nullptr) {
        id = JsonDecode(arg->pRefString->get());
    } else {
        // Anything else is decoded as the text of its number, two decimals.
        char text[512];
        std::snprintf(text, sizeof text, "{ \"default\" : \"%.2f\" }", arg != nullptr ? REAL_RValue_Ex(arg) : 0.0);
        id = JsonDecode(text);
    }
    Builtin_SetReal(&result, id);
}
