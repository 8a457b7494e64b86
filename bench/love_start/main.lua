-- Start-up with the same work as Ashen Drift's: the game's art (every PNG of
-- its art folder as an image), its three fonts at their sizes with the
-- printable ASCII glyphs made, and its sounds (the Ogg music as a streamed
-- source, the WAV effects decoded into static sources), then the first
-- frame presented. The files are read from the game's sources:
--   love bench/love_start ASSET_FOLDER    (game/data/ashen)
-- Prints "assets N" (the files loaded) to standard output.

local function readAll(path)
    local f = assert(io.open(path, "rb"))
    local data = f:read("a")
    f:close()
    return love.filesystem.newFileData(data, path)
end

local function list(folder, suffix)
    local names = {}
    local p = assert(io.popen('ls "' .. folder .. '"'))
    for name in p:lines() do
        if name:sub(-#suffix) == suffix then names[#names + 1] = folder .. "/" .. name end
    end
    p:close()
    return names
end

-- The fonts of fonts.json: file and size.
local FONTS = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", 8},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 24},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 48},
}

local held = {}

function love.load(args)
    local root = args[1]
    if not root then
        io.stderr:write("usage: love bench/love_start ASSET_FOLDER\n")
        love.event.quit(2)
        return
    end
    for _, path in ipairs(list(root .. "/art", ".png")) do
        held[#held + 1] = love.graphics.newImage(readAll(path))
    end
    local ascii = {}
    for c = 32, 126 do ascii[#ascii + 1] = string.char(c) end
    ascii = table.concat(ascii)
    for _, f in ipairs(FONTS) do
        local font = love.graphics.newFont(love.font.newRasterizer(readAll(f[1]), f[2]))
        font:getWidth(ascii)
        held[#held + 1] = font
    end
    for _, path in ipairs(list(root .. "/sounds", ".ogg")) do
        held[#held + 1] = love.audio.newSource(readAll(path), "stream")
    end
    for _, path in ipairs(list(root .. "/sounds", ".wav")) do
        held[#held + 1] = love.audio.newSource(readAll(path), "static")
    end
    io.write(string.format("assets %d\n", #held))
    io.flush()
end

function love.draw()
    love.graphics.clear(0, 0, 0, 1)
end
