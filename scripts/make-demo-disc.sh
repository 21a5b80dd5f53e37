#!/usr/bin/env bash
# Makes the demo disc that ./run starts the program on: `verbaluce-cd demo`, signed with the
# build's demo key (or the key named by VERBALUCE_DEMO_KEY in a build that trusts another key).
#   scripts/make-demo-disc.sh DIR [BUILD_DIR [DEMO_OPTIONS...]]
set -euo pipefail
disc=${1:?usage: make-demo-disc.sh DIR [BUILD_DIR [DEMO_OPTIONS...]]}
build=${2:-build}
shift $(( $# >= 2 ? 2 : 1 ))
tool="$build/tools/verbaluce-cd"
key=${VERBALUCE_DEMO_KEY:-$build/demo-keys/private.pem}
if [ ! -x "$tool" ]; then
  echo "make-demo-disc.sh: $tool is not built" >&2
  exit 2
fi
if [ ! -f "$key" ]; then
  echo "make-demo-disc.sh: no signing key $key; this build trusts a key of its own:" \
       "set VERBALUCE_DEMO_KEY to its private key" >&2
  exit 2
fi
"$tool" demo "$disc" --key "$key" "$@"
