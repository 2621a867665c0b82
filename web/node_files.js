// Under Node, the module's file system shows the real one: each directory at
// the root (but /dev and /proc, which stay the module's own) is mounted from
// the host, and the working directory is the process's. Options such as
// --trace, --data and --keys-file then take ordinary paths. The module's own
// files (vrk.wasm, vrk.data) are found beside vrk.js, wherever Node runs.
// This runs before the module's own code, which finds these settings in Module.
var Module = typeof Module !== 'undefined' ? Module : {};
if (typeof process === 'object' && process.versions && process.versions.node && typeof window === 'undefined') {
  Module['locateFile'] = function (file) {
    return require('path').join(__dirname, file);
  };
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    var fs = require('fs');
    fs.readdirSync('/').forEach(function (name) {
      if (name === 'dev' || name === 'proc') return;
      var path = '/' + name;
      var stat;
      try {
        stat = fs.statSync(path);
      } catch (e) {
        return;
      }
      if (!stat.isDirectory()) return;
      try {
        FS.mkdir(path);
      } catch (e) {
        // already there (/tmp, /home): the host's directory covers it
      }
      FS.mount(NODEFS, { root: path }, path);
    });
    FS.chdir(process.cwd());
  });
}
