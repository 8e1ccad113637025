// The languages code blocks, files and diffs are highlighted in. It stands in for the highlighting
// library's own table of about 240 grammars, which would all ship in the page's asset table although
// nearly all of them would never load; a language not listed here is shown as plain text. Each
// grammar is a separate chunk, fetched the first time a block or file of its language is shown.
import type { BundledLanguageInfo, DynamicImportLanguageRegistration } from 'shiki'

type Entry = [id: string, name: string, aliases: string[], load: DynamicImportLanguageRegistration]

const entries: Entry[] = [
  ['c', 'C', [], () => import('@shikijs/langs/c')],
  ['cpp', 'C++', ['c++'], () => import('@shikijs/langs/cpp')],
  ['csharp', 'C#', ['c#', 'cs'], () => import('@shikijs/langs/csharp')],
  ['css', 'CSS', [], () => import('@shikijs/langs/css')],
  ['csv', 'CSV', [], () => import('@shikijs/langs/csv')],
  ['diff', 'Diff', [], () => import('@shikijs/langs/diff')],
  ['docker', 'Dockerfile', ['dockerfile'], () => import('@shikijs/langs/docker')],
  ['dotenv', 'dotEnv', [], () => import('@shikijs/langs/dotenv')],
  ['go', 'Go', [], () => import('@shikijs/langs/go')],
  ['graphql', 'GraphQL', ['gql'], () => import('@shikijs/langs/graphql')],
  ['html', 'HTML', [], () => import('@shikijs/langs/html')],
  ['java', 'Java', [], () => import('@shikijs/langs/java')],
  ['javascript', 'JavaScript', ['js', 'cjs', 'mjs'], () => import('@shikijs/langs/javascript')],
  ['json', 'JSON', [], () => import('@shikijs/langs/json')],
  ['jsonc', 'JSON with Comments', [], () => import('@shikijs/langs/jsonc')],
  ['jsonl', 'JSON Lines', [], () => import('@shikijs/langs/jsonl')],
  ['jsx', 'JSX', [], () => import('@shikijs/langs/jsx')],
  ['kotlin', 'Kotlin', ['kt', 'kts'], () => import('@shikijs/langs/kotlin')],
  ['latex', 'LaTeX', [], () => import('@shikijs/langs/latex')],
  ['less', 'Less', [], () => import('@shikijs/langs/less')],
  ['lua', 'Lua', [], () => import('@shikijs/langs/lua')],
  ['make', 'Makefile', ['makefile'], () => import('@shikijs/langs/make')],
  ['markdown', 'Markdown', ['md'], () => import('@shikijs/langs/markdown')],
  ['objective-c', 'Objective-C', ['objc'], () => import('@shikijs/langs/objective-c')],
  ['perl', 'Perl', [], () => import('@shikijs/langs/perl')],
  ['php', 'PHP', [], () => import('@shikijs/langs/php')],
  ['powershell', 'PowerShell', ['ps', 'ps1', 'pwsh'], () => import('@shikijs/langs/powershell')],
  ['python', 'Python', ['py'], () => import('@shikijs/langs/python')],
  ['r', 'R', [], () => import('@shikijs/langs/r')],
  ['ruby', 'Ruby', ['rb'], () => import('@shikijs/langs/ruby')],
  ['rust', 'Rust', ['rs'], () => import('@shikijs/langs/rust')],
  ['sass', 'Sass', [], () => import('@shikijs/langs/sass')],
  ['scss', 'SCSS', [], () => import('@shikijs/langs/scss')],
  ['shellscript', 'Shell', ['bash', 'sh', 'shell', 'zsh'], () => import('@shikijs/langs/shellscript')],
  ['shellsession', 'Shell Session', ['console'], () => import('@shikijs/langs/shellsession')],
  ['sql', 'SQL', [], () => import('@shikijs/langs/sql')],
  ['svelte', 'Svelte', [], () => import('@shikijs/langs/svelte')],
  ['swift', 'Swift', [], () => import('@shikijs/langs/swift')],
  ['toml', 'TOML', [], () => import('@shikijs/langs/toml')],
  ['tsx', 'TSX', [], () => import('@shikijs/langs/tsx')],
  ['typescript', 'TypeScript', ['ts', 'cts', 'mts'], () => import('@shikijs/langs/typescript')],
  ['vue', 'Vue', [], () => import('@shikijs/langs/vue')],
  ['xml', 'XML', [], () => import('@shikijs/langs/xml')],
  ['yaml', 'YAML', ['yml'], () => import('@shikijs/langs/yaml')],
  ['zig', 'Zig', [], () => import('@shikijs/langs/zig')],
  ['dart', 'Dart', [], () => import('@shikijs/langs/dart')],
  ['elixir', 'Elixir', [], () => import('@shikijs/langs/elixir')],
  ['haskell', 'Haskell', ['hs'], () => import('@shikijs/langs/haskell')],
  ['scala', 'Scala', [], () => import('@shikijs/langs/scala')],
  ['proto', 'Protocol Buffer 3', ['protobuf'], () => import('@shikijs/langs/proto')],
  ['cmake', 'CMake', [], () => import('@shikijs/langs/cmake')],
  ['ini', 'INI', ['properties'], () => import('@shikijs/langs/ini')],
  ['nginx', 'Nginx', [], () => import('@shikijs/langs/nginx')],
  ['groovy', 'Groovy', [], () => import('@shikijs/langs/groovy')],
  ['terraform', 'Terraform', ['tf', 'tfvars'], () => import('@shikijs/langs/terraform')],
  ['hcl', 'HashiCorp HCL', [], () => import('@shikijs/langs/hcl')],
  ['nix', 'Nix', [], () => import('@shikijs/langs/nix')],
  ['asm', 'Assembly', [], () => import('@shikijs/langs/asm')],
  ['regexp', 'RegExp', ['regex'], () => import('@shikijs/langs/regexp')],
  ['bat', 'Batch File', ['batch', 'cmd'], () => import('@shikijs/langs/bat')],
  ['fish', 'Fish', [], () => import('@shikijs/langs/fish')],
  ['log', 'Log file', [], () => import('@shikijs/langs/log')],
]

export const bundledLanguagesInfo: BundledLanguageInfo[] = entries.map(([id, name, aliases, load]) => ({
  id,
  name,
  ...(aliases.length ? { aliases } : {}),
  import: load,
}))

/** Every id and alias, each to its grammar's loader. */
export const bundledLanguages: Record<string, DynamicImportLanguageRegistration> = Object.fromEntries(
  entries.flatMap(([id, , aliases, load]) => [id, ...aliases].map((name) => [name, load])),
)

export const bundledLanguagesAlias: Record<string, DynamicImportLanguageRegistration> = Object.fromEntries(
  entries.flatMap(([, , aliases, load]) => aliases.map((name) => [name, load])),
)

export const bundledLanguagesBase: Record<string, DynamicImportLanguageRegistration> = Object.fromEntries(
  entries.map(([id, , , load]) => [id, load]),
)

const canonical: Record<string, string> = Object.fromEntries(
  entries.flatMap(([id, , aliases]) => [id, ...aliases].map((name) => [name, id])),
)

/** The grammar's own id for an id or alias; none for a language not listed. */
export function languageId(name: string): string | undefined {
  return Object.hasOwn(canonical, name) ? canonical[name] : undefined
}
