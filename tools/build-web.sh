#!/usr/bin/env bash
# Builds the web page: the program compiled to WebAssembly, the page and the
# browser terminal, into a static folder any web server can serve.
#
#   tools/build-web.sh [OUT]   (OUT defaults to build-web; the site is OUT/site)
#
# The compiled program is kept in OUT/wasm, so a second build only compiles
# what changed.
# QUIRE_WERROR=ON in the environment (as CI sets it) treats warnings as errors.
set -euo pipefail

source_dir="$(cd "$(dirname "$0")/.." && pwd)"
out="$(mkdir -p "${1:-$source_dir/build-web}" && cd "${1:-$source_dir/build-web}" && pwd)"

for tool in emcmake emcc node npm; do
  command -v "$tool" >/dev/null || { echo "build-web: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
# Debian's emscripten runs its JavaScript parts with the system's node
# modules, and node 20's fetch gets in its way.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
export NODE_OPTIONS="${NODE_OPTIONS:-} --no-experimental-fetch"

# The browser terminal, exactly as the lockfile pins it.
lock="$source_dir/web/package-lock.json"
stamp="$source_dir/web/node_modules/.quire-lock"
if [ ! -f "$stamp" ] || ! cmp -s "$lock" "$stamp"; then
  (cd "$source_dir/web" && npm ci --no-audit --no-fund --loglevel=error)
  cp "$lock" "$stamp"
fi

emcmake cmake -S "$source_dir" -B "$out/wasm" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DQUIRE_TESTS=OFF \
  -DQUIRE_WERROR="${QUIRE_WERROR:-OFF}" >/dev/null
cmake --build "$out/wasm"

site="$out/site"
rm -rf "$site.new"
mkdir -p "$site.new"
cp "$out/wasm/quire.js" "$out/wasm/quire.wasm" "$out/wasm/quire.data" "$site.new/"
cp "$source_dir"/web/*.html "$source_dir"/web/*.js "$source_dir"/web/*.css "$site.new/"
cp "$source_dir/web/node_modules/@xterm/xterm/lib/xterm.js" "$source_dir/web/node_modules/@xterm/xterm/css/xterm.css" \
  "$source_dir/web/node_modules/@xterm/addon-unicode-graphemes/lib/addon-unicode-graphemes.js" "$site.new/"
cp "$source_dir/web/manifest.webmanifest" "$site.new/"
node "$source_dir/web/make_icons.mjs" "$site.new/icons"
# The service worker's cache is named by what the site holds, so that a
# new build replaces the files a browser kept of the one before.
version="$(cd "$site.new" && find . -type f ! -name sw.js | LC_ALL=C sort | xargs cat | sha256sum | cut -c1-16)"
sed -i "s/QUIRE_SITE_VERSION/$version/" "$site.new/sw.js"
# Precompressed copies, for servers that send them to browsers that take them.
node -e '
  const fs = require("fs"), path = require("path"), zlib = require("zlib");
  const dir = process.argv[1];
  for (const name of fs.readdirSync(dir)) {
    if (!/\.(html|js|css|wasm|data|webmanifest)$/.test(name)) continue;
    const bytes = fs.readFileSync(path.join(dir, name));
    fs.writeFileSync(path.join(dir, name + ".gz"), zlib.gzipSync(bytes, { level: 9 }));
    fs.writeFileSync(path.join(dir, name + ".br"), zlib.brotliCompressSync(bytes, {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }));
  }' "$site.new"
rm -rf "$site"
mv "$site.new" "$site"
echo "build-web: the site is in $site ($(du -k "$site/quire.wasm" | cut -f1) KB of WebAssembly)"
