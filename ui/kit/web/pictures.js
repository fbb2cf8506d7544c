// Writes the prepared pictures as data: addresses, kitPictures by name: a
// script the program's script starts with (--pre-js), so that its pictures
// come with it and none is fetched on its own.
//
// Usage: node pictures.js OUT PICTURE.png...
'use strict';

const fs = require('fs');
const path = require('path');

const [outPath, ...picturePaths] = process.argv.slice(2);
if (!outPath) {
  console.error('usage: pictures.js OUT PICTURE.png...');
  process.exit(2);
}
const pictures = {};
for (const file of picturePaths)
  pictures[path.basename(file, '.png')] =
      'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
fs.writeFileSync(outPath, 'var kitPictures = ' + JSON.stringify(pictures) + ';\n');
