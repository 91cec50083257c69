// Placed before the WebAssembly pass_hashes' own script: under Node, its .wasm and its packed
// data are found beside the script, wherever it is started from.
var Module = {
  locateFile: function (path) {
    return require('path').join(__dirname, path);
  },
};
