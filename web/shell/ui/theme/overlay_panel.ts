// The theme tokens of a panel laid over a picture whose colours are unknown (the map's drawing
// toolbar and measurements): an opaque surface, so nothing of the picture shows through, with base
// and strong text on it, and the selected and hover surfaces of its buttons. The themes' contrast
// test holds the text on each of them to 4.5:1.
export const overlayPanelTokens = {
  surface: 'surface-raised-stronger-non-alpha',
  text: 'text-base',
  strong: 'text-strong',
  selected: 'surface-base-active',
  hover: 'surface-raised-base-hover',
}
