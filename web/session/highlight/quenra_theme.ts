// The highlighter theme every code view uses. Each colour is a reference to a theme token, so the
// same highlighted HTML follows every colour theme and mode without being highlighted again.

export const QUENRA_THEME_NAME = 'Quenra'

type FontStyle = 'bold' | 'italic' | 'underline'

interface TokenColorRule {
  scope: string[]
  settings: { foreground?: string; fontStyle?: FontStyle }
}

const token = (name: string) => `var(--${name})`

function rule(scope: string[], colour: string | undefined, fontStyle?: FontStyle): TokenColorRule {
  const settings: TokenColorRule['settings'] = {}
  if (colour) settings.foreground = token(colour)
  if (fontStyle) settings.fontStyle = fontStyle
  return { scope, settings }
}

// Order matters: a later rule wins over an earlier one with an equally specific selector.
const tokenColors: TokenColorRule[] = [
  rule(['comment', 'punctuation.definition.comment', 'string.comment'], 'syntax-comment'),
  rule(['entity.other.attribute-name'], 'syntax-property'),
  rule(['constant', 'entity.name.constant', 'variable.other.constant', 'variable.language', 'entity'], 'syntax-constant'),
  rule(['entity.name', 'meta.export.default', 'meta.definition.variable'], 'syntax-type'),
  rule(['meta.object.member'], 'syntax-primitive'),
  rule(
    [
      'variable.parameter.function',
      'meta.jsx.children',
      'meta.block',
      'meta.tag.attributes',
      'entity.name.constant',
      'meta.embedded.expression',
      'meta.template.expression',
      'string.other.begin.yaml',
      'string.other.end.yaml',
    ],
    'syntax-punctuation',
  ),
  rule(['entity.name.function', 'support.type.primitive'], 'syntax-primitive'),
  rule(['support.class.component'], 'syntax-type'),
  rule(['keyword'], 'syntax-keyword'),
  rule(
    [
      'keyword.operator',
      'storage.type.function.arrow',
      'punctuation.separator.key-value.css',
      'entity.name.tag.yaml',
      'punctuation.separator.key-value.mapping.yaml',
    ],
    'syntax-operator',
  ),
  rule(['storage', 'storage.type'], 'syntax-keyword'),
  rule(['storage.modifier.package', 'storage.modifier.import', 'storage.type.java'], 'syntax-primitive'),
  rule(['string', 'punctuation.definition.string', 'string punctuation.section.embedded source', 'entity.name.tag'], 'syntax-string'),
  rule(['support'], 'syntax-primitive'),
  rule(['support.type.object.module', 'variable.other.object', 'support.type.property-name.css'], 'syntax-object'),
  rule(['meta.property-name'], 'syntax-property'),
  rule(['variable'], 'syntax-variable'),
  rule(['variable.other'], 'syntax-variable'),
  rule(
    [
      'invalid.broken',
      'invalid.illegal',
      'invalid.unimplemented',
      'invalid.deprecated',
      'message.error',
      'markup.deleted',
      'meta.diff.header.from-file',
      'punctuation.definition.deleted',
      'brackethighlighter.unmatched',
      'token.error-token',
    ],
    'syntax-critical',
  ),
  rule(['carriage-return'], 'syntax-keyword'),
  rule(['string source'], 'syntax-variable'),
  rule(['string variable'], 'syntax-constant'),
  rule(
    [
      'source.regexp',
      'string.regexp',
      'string.regexp.character-class',
      'string.regexp constant.character.escape',
      'string.regexp source.ruby.embedded',
      'string.regexp string.regexp.arbitrary-repitition',
      'string.regexp constant.character.escape',
    ],
    'syntax-regexp',
  ),
  rule(['support.constant'], 'syntax-primitive'),
  rule(['support.variable'], 'syntax-variable'),
  rule(['meta.module-reference'], 'syntax-info'),
  rule(['punctuation.definition.list.begin.markdown'], 'syntax-punctuation'),
  rule(['markup.heading', 'markup.heading entity.name'], 'syntax-info', 'bold'),
  rule(['markup.quote'], 'syntax-info'),
  rule(['markup.italic'], undefined, 'italic'),
  rule(['markup.bold'], 'text-strong', 'bold'),
  rule(
    [
      'markup.raw',
      'markup.inserted',
      'meta.diff.header.to-file',
      'punctuation.definition.inserted',
      'markup.changed',
      'punctuation.definition.changed',
      'markup.ignored',
      'markup.untracked',
    ],
    'text-base',
  ),
  rule(['meta.diff.range'], 'syntax-unknown', 'bold'),
  rule(['meta.diff.header'], 'syntax-unknown'),
  rule(['meta.separator'], 'syntax-unknown', 'bold'),
  rule(['meta.output'], 'syntax-unknown'),
  rule(['meta.export.default'], 'syntax-unknown'),
  rule(
    [
      'brackethighlighter.tag',
      'brackethighlighter.curly',
      'brackethighlighter.round',
      'brackethighlighter.square',
      'brackethighlighter.angle',
      'brackethighlighter.quote',
    ],
    'syntax-unknown',
  ),
  rule(['constant.other.reference.link', 'string.other.link'], 'syntax-unknown', 'underline'),
  rule(['token.info-token'], 'syntax-info'),
  rule(['token.warn-token'], 'syntax-warning'),
  rule(['token.debug-token'], 'syntax-info'),
]

const semanticTokenColors: Record<string, string> = {
  comment: token('syntax-comment'),
  string: token('syntax-string'),
  number: token('syntax-constant'),
  regexp: token('syntax-regexp'),
  keyword: token('syntax-keyword'),
  variable: token('syntax-variable'),
  parameter: token('syntax-variable'),
  property: token('syntax-property'),
  function: token('syntax-primitive'),
  method: token('syntax-primitive'),
  type: token('syntax-type'),
  class: token('syntax-type'),
  namespace: token('syntax-type'),
  enumMember: token('syntax-primitive'),
  'variable.constant': token('syntax-constant'),
  'variable.defaultLibrary': token('syntax-unknown'),
}

export const quenraTheme = {
  name: QUENRA_THEME_NAME,
  colors: {
    'editor.background': 'transparent',
    'editor.foreground': token('text-base'),
    'gitDecoration.addedResourceForeground': token('syntax-diff-add'),
    'gitDecoration.deletedResourceForeground': token('syntax-diff-delete'),
  },
  tokenColors,
  semanticTokenColors,
}
