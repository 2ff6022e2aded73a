// Builds the icon collection: one JSON object mapping "brands", "solid" and
// "regular" (in that order) to objects from icon name to the icon's SVG
// document, from the SVG files of the Font Awesome Free package.
// Usage: node icon-collection.js <svgs folder> <output file>
'use strict';
const fs = require('fs');
const path = require('path');

const [svgs, output] = process.argv.slice(2);
if (!svgs || !output) {
    console.error('usage: node icon-collection.js <svgs folder> <output file>');
    process.exit(2);
}
const collection = {};
for (const style of ['brands', 'solid', 'regular']) {
    const folder = path.join(svgs, style);
    const icons = {};
    for (const file of fs.readdirSync(folder).filter((f) => f.endsWith('.svg')).sort()) {
        const svg = fs.readFileSync(path.join(folder, file), 'utf8').trim();
        if (!svg.startsWith('<svg'))
            throw new Error(`${style}/${file} is no SVG document`);
        icons[file.slice(0, -4)] = svg;
    }
    collection[style] = icons;
}
fs.mkdirSync(path.dirname(output), { recursive: true });
// Written beside the target and renamed, so a failed run leaves no half file.
fs.writeFileSync(output + '.part', JSON.stringify(collection));
fs.renameSync(output + '.part', output);
