#!/usr/bin/env bash
# Builds the app and launches it against the sample publisher site, served on loopback, so that the
# whole road (search page, harvest, analysis, download) can be tried without an account.
# The demo keeps its settings, browser profile and folder history under build/demo/, apart from a
# normal run's. A second start while the demo runs brings its window forward.
# LUNOVEX_DEMO_PORT picks the site's port (8765 unless set); LUNOVEX_DEMO_UNRULY=1 makes the site answer
# 429 with Retry-After now and then and serve one PDF cut short.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
[ "${LUNOVEX_SANITIZE:-OFF}" = "ON" ] && build_dir="${BUILD_DIR:-$root/build-sanitize}"
demo="$build_dir/demo"
mkdir -p "$demo/config" "$demo/data" "$demo/cache" "$demo/downloads" "$demo/app"
address_file="$demo/site-address"

run_app() {
    LUNOVEX_PUBLISHER_HOME="$1" LUNOVEX_PUBLISHER_DOI_PREFIXES=10.5555 LUNOVEX_MAKER_SITE="$1" LUNOVEX_APP_FOLDER="$demo/app" \
        XDG_CONFIG_HOME="$demo/config" XDG_DATA_HOME="$demo/data" XDG_CACHE_HOME="$demo/cache" \
        "$build_dir/Lunovex" "${@:2}"
}

# The running demo holds this lock (its sample site and its window too) until it ends.
exec 9>"$demo/demo.lock"
if ! flock -n 9; then
    home="$(head -n1 "$address_file" 2>/dev/null || true)"
    # Until its site has an address the running demo is still being built or starting: a window
    # started now would know no site but the publisher's own.
    if [ -z "$home" ]; then
        echo "The demo is starting (building, or starting its sample site): try again when its window shows." >&2
        exit 1
    fi
    echo "The demo is already running (sample site: $home); its window is brought forward."
    run_app "$home" "$@"
    exit 0
fi
# An address left by a demo that was killed is not this one's.
rm -f "$address_file"

"$root/scripts/build.sh" Lunovex lunovex-sample-site
unruly=()
[ -n "${LUNOVEX_DEMO_UNRULY:-}" ] && unruly=(--unruly)
port="${LUNOVEX_DEMO_PORT:-8765}"
"$build_dir/lunovex-sample-site" "$root/tests/fixtures/sample-site" "$port" "${unruly[@]}" >"$address_file" &
site=$!
trap 'kill "$site" 2>/dev/null || true; rm -f "$address_file"' EXIT
for _ in $(seq 50); do
    [ -s "$address_file" ] && break
    kill -0 "$site" 2>/dev/null || {
        echo "the sample site could not listen on port $port: another program uses it (LUNOVEX_DEMO_PORT picks another)" >&2
        exit 1
    }
    sleep 0.1
done
home="$(head -n1 "$address_file")"
echo "Sample site: $home"
echo "Open 资料检索下载, search, press 加入全部到列表, then 分析下载."
echo "In the download window, 网页登录: 网址 ${home%/}/action/login, account demo / demo (or IP登录 with"
echo "${home%/}/action/ipLogin), 测试登录, then 开始下载. Tick 自动登录 to have a lapsed session logged in again."
echo "A save folder for the demo is ready: $demo/downloads"

run_app "$home" "$@"
