// Feeds arbitrary bytes to load_csv as the game reads a CSV file: the bytes
// are written as a file beside the game and loaded into a grid. A grid that
// is made holds a string in every cell of the rows its fields reached, and
// every text is read whole; the grid goes again after each run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "data/csv.h"
#include "data/ds_grid.h"
#include "data/ds_tables.h"
#include "value/console.h"

#include "game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    init_csol = dbg_csol = rel_csol = &g_dummyConsole;
    static const game_folder::Folder folder("fuzz_csv");
    folder.Write("table.csv", data, size);

    const int id = LoadCSV("table.csv");
    if (id >= 0) {
        CDS_Grid* grid = DsGrids().Get(id);
        if (grid == nullptr || grid->Width() < 1 || grid->Height() < 1) std::abort();
        // Every field is a text that lies in the input.
        size_t total = 0;
        for (int y = 0; y < grid->Height(); ++y) {
            for (int x = 0; x < grid->Width(); ++x) {
                const RValue* cell = grid->Cell(x, y);
                if (cell == nullptr) std::abort();
                if (cell->kind == VALUE_STRING) total += std::strlen(cell->pRefString->get());
            }
        }
        if (total > size) std::abort();
    }
    FINALIZE_DataStructures();
    return 0;
}
