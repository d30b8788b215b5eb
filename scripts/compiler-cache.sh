# Sourced by the build scripts: the compiler cache, where ccache is installed
# (scripts/setup.sh installs it) and not switched off with CCACHE_DISABLE=1.
# Paths are taken relative to the checkout, so a fresh clone in another folder
# on the same machine is served from the same cache.
cache_launcher=()
if command -v ccache >/dev/null && [[ -z "${CCACHE_DISABLE:-}" ]]; then
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
  cache_launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
