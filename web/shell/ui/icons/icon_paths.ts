// The interface's line icons: inner SVG markup on a 20 × 20 grid, drawn in currentColor so that
// the surrounding text colour (and so the theme) colours them.

const s = (d: string, cap: 'square' | 'round' = 'square') =>
  `<path d="${d}" stroke="currentColor" stroke-linecap="${cap}"${cap === 'round' ? ' stroke-linejoin="round"' : ''}/>`
const f = (d: string, extra = '') => `<path d="${d}" fill="currentColor"${extra}/>`

const layout = (panel: string, frame: string, opacity?: number) =>
  s(frame) + f(panel, opacity === undefined ? '' : ` fill-opacity="${opacity}"`)
const FRAME = 'M2.5 3.5H17.5V16.5H2.5Z'

export const iconPaths = {
  'align-right': s('M3.5 5.5H16.5M7.5 10H16.5M3.5 14.5H16.5'),
  'arrow-up': s('M10 16.5V3.5M4.5 9L10 3.5L15.5 9'),
  'arrow-left': s('M16.5 10H3.5M9 4.5L3.5 10L9 15.5'),
  archive: s('M2.5 3.5H17.5V7H2.5ZM3.5 7V16.5H16.5V7M8 10.5H12'),
  'bubble-5': s('M3.5 4.5H16.5V13.5H9L5.5 16.5V13.5H3.5Z') + f('M6.5 8.25h1.5v1.5h-1.5zM9.25 8.25h1.5v1.5h-1.5zM12 8.25h1.5v1.5h-1.5z'),
  brain: s(
    'M10 4V16M10 4C8 2.5 5 3.5 5 6C3 6.5 2.5 9.5 4 11C3 13 4.5 15.5 7 15.5C8 16.5 9.5 16.5 10 16M10 4C12 2.5 15 3.5 15 6C17 6.5 17.5 9.5 16 11C17 13 15.5 15.5 13 15.5C12 16.5 10.5 16.5 10 16M6.5 9H8.5M11.5 11H13.5',
    'round',
  ),
  'bullet-list': s('M8 5.5H16.5M8 10H16.5M8 14.5H16.5') + f('M3.5 4.5h2v2h-2zM3.5 9h2v2h-2zM3.5 13.5h2v2h-2z'),
  'check-small': s('M6 10.5L8.5 13L14 7.5'),
  'chevron-down': s('M6 8L10 12L14 8'),
  'chevron-right': s('M8 6L12 10L8 14'),
  'chevron-grabber-vertical': s('M7 7.5L10 4.5L13 7.5M7 12.5L10 15.5L13 12.5'),
  'chevron-double-right': s('M5 6L9 10L5 14M11 6L15 10L11 14'),
  'circle-x': s('M10 17A7 7 0 1 0 10 3A7 7 0 1 0 10 17ZM7.5 7.5L12.5 12.5M12.5 7.5L7.5 12.5'),
  close: s('M5 5L15 15M15 5L5 15'),
  checklist: s('M3.5 5.5L5 7L7.5 4.5M3.5 12.5L5 14L7.5 11.5M10 6H16.5M10 13H16.5'),
  console: s('M2.5 3.5H17.5V16.5H2.5ZM5.5 7.5L8 10L5.5 12.5M10 12.5H14'),
  expand: s('M11.5 3.5H16.5V8.5M16.5 3.5L11.5 8.5M8.5 16.5H3.5V11.5M3.5 16.5L8.5 11.5'),
  collapse: s('M16.5 3.5L11.5 8.5M11.5 4.5V8.5H15.5M3.5 16.5L8.5 11.5M8.5 15.5V11.5H4.5'),
  code: s('M7 6L3 10L7 14M13 6L17 10L13 14'),
  'code-lines': s('M3.5 5.5H11M3.5 10H8M3.5 14.5H11M13 8L15.5 10.5L13 13'),
  'circle-ban-sign': s('M10 17A7 7 0 1 0 10 3A7 7 0 1 0 10 17ZM5 5L15 15'),
  'edit-small-2': s('M12 5L15 8M5.5 14.5L6 11.5L13 4.5L15.5 7L8.5 14L5.5 14.5Z'),
  eye: s(
    'M2.5 10C4.5 6 7 4.5 10 4.5C13 4.5 15.5 6 17.5 10C15.5 14 13 15.5 10 15.5C7 15.5 4.5 14 2.5 10ZM10 12.5A2.5 2.5 0 1 0 10 7.5A2.5 2.5 0 1 0 10 12.5Z',
    'round',
  ),
  enter: s('M16 4.5V11.5H4.5M8 8L4.5 11.5L8 15'),
  folder: s('M2.5 4.5H8L9.5 6.5H17.5V15.5H2.5Z'),
  'magnifying-glass': s('M9 14.5A5.5 5.5 0 1 0 9 3.5A5.5 5.5 0 1 0 9 14.5ZM13 13L16.5 16.5'),
  'plus-small': s('M10 6V14M6 10H14'),
  plus: s('M10 3.5V16.5M3.5 10H16.5'),
  'pencil-line': s('M11.5 5.5L14.5 8.5M4 16L4.5 12.5L12.5 4.5L15.5 7.5L7.5 15.5L4 16ZM11 16H16.5'),
  mcp: s('M3.5 10.5L10 4C11.5 2.5 14 2.5 15.5 4C17 5.5 17 8 15.5 9.5L10.5 14.5M7 13L12.5 7.5M8 16.5L13.5 11', 'round'),
  glasses: s(
    'M6 14.5A2.75 2.75 0 1 0 6 9A2.75 2.75 0 1 0 6 14.5ZM14 14.5A2.75 2.75 0 1 0 14 9A2.75 2.75 0 1 0 14 14.5ZM8.75 11.5C9.5 11 10.5 11 11.25 11.5M3.25 11.5L4.5 5.5H6.5M16.75 11.5L15.5 5.5H13.5',
    'round',
  ),
  'magnifying-glass-menu': s('M2.5 5.5H8M2.5 10H6M2.5 14.5H8M13 13.5A3.5 3.5 0 1 0 13 6.5A3.5 3.5 0 1 0 13 13.5ZM15.5 12L17.5 14'),
  'window-cursor': s('M2.5 3.5H17.5V12M2.5 3.5V16.5H10M2.5 7H17.5') + f('M11.5 10.5L17.5 13L14.75 14L13.75 16.75Z'),
  task: s('M4.5 3.5H15.5V16.5H4.5ZM7 8L8.5 9.5L11.5 6.5M7.5 13H12.5'),
  stop: f('M5 5H15V15H5Z'),
  'layout-left': s(FRAME) + s('M7.5 3.5V16.5'),
  'layout-left-partial': layout('M2.5 3.5H7.5V16.5H2.5Z', FRAME, 0.4),
  'layout-left-full': layout('M2.5 3.5H7.5V16.5H2.5Z', FRAME),
  'layout-right': s(FRAME) + s('M12.5 3.5V16.5'),
  'layout-right-partial': layout('M12.5 3.5H17.5V16.5H12.5Z', FRAME, 0.4),
  'layout-right-full': layout('M12.5 3.5H17.5V16.5H12.5Z', FRAME),
  'square-arrow-top-right': s('M9 3.5H3.5V16.5H16.5V11M12 3.5H16.5V8M16.5 3.5L9.5 10.5'),
  'speech-bubble': s('M3.5 4.5H16.5V13.5H9L5.5 16.5V13.5H3.5Z'),
  'folder-add-left': s('M2.5 4.5H8L9.5 6.5H17.5V15.5H10M2.5 11V4.5M5 12V17M2.5 14.5H7.5'),
  'settings-gear':
    s('M10 12.5A2.5 2.5 0 1 0 10 7.5A2.5 2.5 0 1 0 10 12.5Z') +
    s(
      'M8.5 2.5H11.5L12 4.75L13.75 5.75L16 5L17.5 7.6L15.75 9.2V10.8L17.5 12.4L16 15L13.75 14.25L12 15.25L11.5 17.5H8.5L8 15.25L6.25 14.25L4 15L2.5 12.4L4.25 10.8V9.2L2.5 7.6L4 5L6.25 5.75L8 4.75Z',
      'round',
    ),
  github: f(
    'M10 2.5A7.5 7.5 0 0 0 7.6 17.1C8 17.2 8.1 16.9 8.1 16.7V15.4C6 15.9 5.6 14.4 5.6 14.4C5.2 13.5 4.7 13.3 4.7 13.3C4 12.8 4.8 12.8 4.8 12.8C5.5 12.9 5.9 13.6 5.9 13.6C6.6 14.7 7.7 14.4 8.1 14.2C8.2 13.7 8.4 13.4 8.6 13.2C6.9 13 5.2 12.4 5.2 9.6C5.2 8.8 5.5 8.1 6 7.6C5.9 7.4 5.7 6.6 6.1 5.6C6.1 5.6 6.7 5.4 8.1 6.3A7 7 0 0 1 11.9 6.3C13.3 5.4 13.9 5.6 13.9 5.6C14.3 6.6 14.1 7.4 14 7.6C14.5 8.1 14.8 8.8 14.8 9.6C14.8 12.4 13.1 13 11.4 13.2C11.7 13.4 11.9 13.9 11.9 14.5V16.7C11.9 16.9 12 17.2 12.4 17.1A7.5 7.5 0 0 0 10 2.5Z',
  ),
  discord: f(
    'M15.7 5A13 13 0 0 0 12.5 4L12.1 4.8A12 12 0 0 0 7.9 4.8L7.5 4A13 13 0 0 0 4.3 5C2.3 8 1.7 11 2 13.9A13 13 0 0 0 6 15.9L6.8 14.6A8 8 0 0 1 5.5 14L5.8 13.7A9.3 9.3 0 0 0 14.2 13.7L14.5 14A8 8 0 0 1 13.2 14.6L14 15.9A13 13 0 0 0 18 13.9C18.4 10.5 17.5 7.6 15.7 5ZM7.4 12.1C6.6 12.1 6 11.4 6 10.5C6 9.6 6.6 8.9 7.4 8.9C8.2 8.9 8.8 9.6 8.8 10.5C8.8 11.4 8.2 12.1 7.4 12.1ZM12.6 12.1C11.8 12.1 11.2 11.4 11.2 10.5C11.2 9.6 11.8 8.9 12.6 8.9C13.4 8.9 14 9.6 14 10.5C14 11.4 13.4 12.1 12.6 12.1Z',
  ),
  'layout-bottom': s(FRAME) + s('M2.5 11.5H17.5'),
  'layout-bottom-partial': layout('M2.5 11.5H17.5V16.5H2.5Z', FRAME, 0.4),
  'layout-bottom-full': layout('M2.5 11.5H17.5V16.5H2.5Z', FRAME),
  'dot-grid':
    '<g fill="currentColor"><circle cx="6" cy="6" r="1.25"/><circle cx="10" cy="6" r="1.25"/><circle cx="14" cy="6" r="1.25"/><circle cx="6" cy="10" r="1.25"/><circle cx="10" cy="10" r="1.25"/><circle cx="14" cy="10" r="1.25"/><circle cx="6" cy="14" r="1.25"/><circle cx="10" cy="14" r="1.25"/><circle cx="14" cy="14" r="1.25"/></g>',
  'circle-check': s('M10 17A7 7 0 1 0 10 3A7 7 0 1 0 10 17ZM7 10.25L9 12.25L13 8.25'),
  copy: s('M7.5 7.5H16.5V16.5H7.5ZM12.5 7.5V3.5H3.5V12.5H7.5'),
  check: s('M4.5 10.5L8 14L15.5 6.5'),
  photo: s('M2.5 3.5H17.5V16.5H2.5ZM2.5 13.5L7 9L11 13L13.5 10.5L17.5 14.5') + '<circle cx="13" cy="7" r="1.5" fill="currentColor"/>',
  share: s('M10 12.5V3M6 6.5L10 2.5L14 6.5M7 9.5H4.5V17.5H15.5V9.5H13'),
  download: s('M10 3V12.5M6 8.5L10 12.5L14 8.5M3.5 14V16.5H16.5V14'),
  menu: s('M3.5 5.5H16.5M3.5 10H16.5M3.5 14.5H16.5'),
  server: s('M3.5 3.5H16.5V9H3.5ZM3.5 11H16.5V16.5H3.5Z') + f('M5.5 5.5h1.5v1.5h-1.5zM5.5 13h1.5v1.5h-1.5z'),
  branch: s(
    'M6 3.5V16.5M6 12C6 9.5 14 10.5 14 7M6 16.5A1.75 1.75 0 1 0 6 13A1.75 1.75 0 1 0 6 16.5ZM14 7A1.75 1.75 0 1 0 14 3.5A1.75 1.75 0 1 0 14 7Z',
    'round',
  ),
  sliders: s('M3.5 6H16.5M3.5 14H16.5') + f('M6 4H9V8H6ZM11 12H14V16H11Z'),
  keyboard:
    s('M2.5 5.5H17.5V14.5H2.5ZM6.5 12H13.5') + f('M5 7.5h1.5v1.5h-1.5zM8 7.5h1.5v1.5h-1.5zM11 7.5h1.5v1.5h-1.5zM14 7.5h1.5v1.5h-1.5z'),
  providers: s('M10 3L16.5 6.5V13.5L10 17L3.5 13.5V6.5ZM3.5 6.5L10 10L16.5 6.5M10 10V17', 'round'),
  models: s('M10 2.5L11.75 8.25L17.5 10L11.75 11.75L10 17.5L8.25 11.75L2.5 10L8.25 8.25Z', 'round'),
  selector: s('M6.5 8L10 4.5L13.5 8M6.5 12L10 15.5L13.5 12'),
  map: s('M2.5 5L7.5 3L12.5 5L17.5 3V15L12.5 17L7.5 15L2.5 17ZM7.5 3V15M12.5 5V17', 'round'),
} as const satisfies Record<string, string>

export type IconName = keyof typeof iconPaths
