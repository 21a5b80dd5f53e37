#!/usr/bin/env bash
# A minimal disc folder: the layout the start window looks for, with tiny placeholder files.
set -euo pipefail
disc=${1:?usage: make-placeholder-disc.sh DIR}
mkdir -p "$disc"/{01_Readme,02_Contents,05_Vellaro/"Theme Booklets",07_HTML/0,07_HTML/IMAGES,09_data/Images}
pdf='%PDF-1.4
1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj
2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj
trailer<</Root 1 0 R>>
%%EOF'
for f in 02_Contents/Content.pdf 02_Contents/Introduction.pdf 02_Contents/OrderForm.IT.pdf "05_Vellaro/All Proclamations.pdf"; do
  printf '%s\n' "$pdf" > "$disc/$f"
done
printf '<html><head><title>0182</title></head><body>0182</body></html>\n' > "$disc/07_HTML/0/0182.html"
printf '<html><body>Panoramica sui temi</body></html>\n' > "$disc/07_HTML/themes_overview.html"
printf '<html><body>Su questa ricerca</body></html>\n' > "$disc/09_data/index.html"
: > "$disc/registry.sig"
: > "$disc/keyspace.pub"
(cd "$disc/05_Vellaro" && printf '%s\n' "$pdf" > 0182 && zip -q data.zip 0182 && rm 0182)
