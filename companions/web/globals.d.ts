// What puzzle.js meets outside the browser's own types, for the type check
// only: node loads the file as a CommonJS module to test its model, and
// older WebKit names full screen with a prefix.
declare var module: { exports: unknown } | undefined;
interface Element {
  webkitRequestFullscreen?: () => void;
}
interface Document {
  webkitFullscreenElement?: Element | null;
  webkitExitFullscreen?: () => void;
}
// The page's puzzles, for tests and measurements: the model and a player for
// each applet tag.
declare var Tessellix: { model: object, players: object[] } | undefined;
