// load_csv: a CSV file of the save area or the bundle into a new grid.
#include "code/builtin_accessor.h"
#include "code/error.h"
#include "data/builtins_file_formats.h"
#include "data/csv.h"
#include "value/rvalue.h"

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    Builtin_SetReal(&result, -1.0);
    if (KIND_RValue(&args[0]) != VALUE_STRING) {
        Error_Show_Action("load_csv - parameter should be a filename", false);
        return;
    }
    Builtin_SetReal(&result, LoadCSV(QXGetString(args, 0)));
}
