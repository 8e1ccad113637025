import { describe, expect, it } from 'vitest'
import { appTextsEn } from './app_texts_en'
import { appTextsVi } from './app_texts_vi'
import { kitTextsEn } from './kit_texts_en'
import { kitTextsVi } from './kit_texts_vi'
import { detectLocale, fillPlaceholders, loadDictionary, makeTranslate, normalizeLocale, overEnglish, type Locale } from './locale'
import { defaultKitLanguage } from './kit_language'

const placeholders = (text: string) => [...text.matchAll(/\{\{(\w+)\}\}/g)].map((m) => m[1]).sort()

describe('detectLocale', () => {
  it.each([
    [['fr-FR', 'en-US', 'vi'], '', 'en'],
    [['vi-VN', 'en'], '', 'vi'],
    [['en-GB', 'vi'], '', 'en'],
    [['fr', 'de'], '', 'vi'],
    [[], '', 'vi'],
    [[], 'EN-au', 'en'],
    [['', 'VI'], '', 'vi'],
  ])('%j / %j gives %s', (languages, language, expected) => expect(detectLocale({ languages, language })).toBe(expected))
  it('answers Vietnamese without a navigator', () => expect(detectLocale(null)).toBe('vi'))
})

describe('normalizeLocale', () => {
  it.each([
    ['vi', 'vi'],
    ['en', 'en'],
    ['fr', 'en'],
    ['vi-VN', 'en'],
    ['EN', 'en'],
    [undefined, 'en'],
  ])('%s reads as %s', (stored, expected) => expect(normalizeLocale(stored)).toBe(expected))
})

const dictionaries = { en: await loadDictionary('en'), vi: await loadDictionary('vi') }

describe('t', () => {
  const tFor = (locale: Locale) => makeTranslate(() => dictionaries[locale])
  const en = tFor('en')
  const vi = tFor('vi')

  it.each([
    ['settings.tab.general', undefined, 'General', 'Chung'],
    ['.settings.tab.general', undefined, 'General', 'Chung'],
    [
      'toast.update.description',
      { version: '1.2.0' },
      'A new version (1.2.0) is now available to install.',
      'Phiên bản mới (1.2.0) đã sẵn sàng để cài đặt.',
    ],
    [
      'toast.update.description',
      {},
      'A new version ({{version}}) is now available to install.',
      'Phiên bản mới ({{version}}) đã sẵn sàng để cài đặt.',
    ],
    [
      'settings.updates.toast.latest.description',
      { version: '1.2.0' },
      "You're running the latest version.",
      'Bạn đang chạy phiên bản mới nhất.',
    ],
    ['error.chain.modelNotFound', { provider: 'a', model: 'b' }, 'Model not found: a/b', 'Không tìm thấy mô hình: a/b'],
    ['language.vi', undefined, 'Tieng Viet', 'Tiếng Việt'],
    ['ui.common.close', undefined, 'Close', 'Đóng'],
    ['ui.list.emptyWithFilter.suffix', undefined, '', ''],
    ['no.such.key', undefined, undefined, undefined],
  ])('%s %j', (key, params, english, vietnamese) => {
    expect(en(key, params)).toBe(english)
    expect(vi(key, params)).toBe(vietnamese)
  })

  it('fills a placeholder written with inner spaces', () => {
    const t = makeTranslate(() => ({ a: 'x {{ n }} y {{m}}' }))
    expect(t('a', { n: 1 })).toBe('x 1 y {{m}}')
  })

  it('falls back to English for a key the Vietnamese tables lack', () => {
    const t = makeTranslate(() => overEnglish({ 'a.both': 'Both', 'a.only': 'English only' }, { 'a.both': 'Cả hai' }))
    expect(t('a.both')).toBe('Cả hai')
    expect(t('a.only')).toBe('English only')
    expect(Object.keys(dictionaries.vi)).toEqual(Object.keys(dictionaries.en))
  })
})

describe('kit default language', () => {
  it.each([
    ['ui.sessionTurn.diff.showMore', { count: 3 }, 'Show more changes (3)'],
    ['ui.sessionTurn.diff.showMore', {}, 'Show more changes ()'],
    ['ui.sessionTurn.diff.showMore', undefined, 'Show more changes ({{count}})'],
    ['ui.common.close', undefined, 'Close'],
    ['ui.not.there', undefined, 'ui.not.there'],
  ])('%s %j', (key, params, text) => expect(defaultKitLanguage.t(key, params)).toBe(text))

  it('fillPlaceholders trims names', () => expect(fillPlaceholders('{{ a }}-{{b}}', { a: 1, b: 'x' })).toBe('1-x'))
})

describe('text tables', () => {
  it.each([
    ['app', appTextsEn, appTextsVi, 615],
    ['kit', kitTextsEn, kitTextsVi, 86],
  ])('%s tables hold the same keys in the same order', (_, english, vietnamese, count) => {
    expect(Object.keys(english)).toHaveLength(count)
    expect(Object.keys(vietnamese)).toEqual(Object.keys(english))
    for (const [key, text] of Object.entries(english)) {
      expect(key).toMatch(/^[a-z]+[A-Za-z0-9_]*(\.[a-z0-9]+[A-Za-z0-9_]*)+$/)
      expect(placeholders((vietnamese as Record<string, string>)[key]), key).toEqual(placeholders(text))
    }
  })

  it('keeps kit keys under ui and application keys elsewhere', () => {
    expect(Object.keys(kitTextsEn).every((k) => k.startsWith('ui.'))).toBe(true)
    expect(Object.keys(appTextsEn).some((k) => k.startsWith('ui.'))).toBe(false)
  })

  it('uses exactly the known placeholder names', () => {
    const names = new Set([...Object.values(appTextsEn), ...Object.values(kitTextsEn)].flatMap(placeholders))
    expect([...names].sort()).toEqual(
      (
        'body branch color count dir enabled error example inputs keybind language limit message model name number path ' +
        'project projectName provider retryable scheme seconds selection sessionTitle status suggestion suggestions ' +
        'theme titles topic total type url version'
      )
        .split(' ')
        .sort(),
    )
  })

  it('translates everything except brand, technical and empty texts', () => {
    const english: Record<string, string> = { ...appTextsEn, ...kitTextsEn }
    const vietnamese: Record<string, string> = { ...appTextsVi, ...kitTextsVi }
    const same = Object.keys(english).filter((k) => english[k] === vietnamese[k])
    const fontsAndSounds = same.filter((k) => k.startsWith('font.') || k.startsWith('sound.'))
    expect(fontsAndSounds).toHaveLength(57)
    expect(same.filter((k) => !fontsAndSounds.includes(k))).toEqual(
      (
        'command.category.terminal command.category.mcp command.category.agent command.category.workspace ' +
        'provider.connect.method.apiKey provider.connect.apiKey.placeholder model.provider.anthropic model.provider.openai ' +
        'model.provider.google model.provider.xai model.provider.meta model.input.video model.input.pdf common.loading.ellipsis ' +
        'prompt.mode.shell dialog.server.add.placeholder context.systemPrompt.title language.en session.tab.review ' +
        'status.popover.tab.mcp status.popover.tab.lsp lsp.label.connected terminal.title terminal.title.numbered common.key.esc ' +
        'app.name.desktop settings.section.desktop settings.general.notifications.agent.title settings.general.sounds.agent.title ' +
        'settings.shortcuts.group.terminal settings.shortcuts.group.prompt settings.mcp.title settings.permissions.tool.glob.title ' +
        'settings.permissions.tool.grep.title settings.permissions.tool.bash.title settings.permissions.tool.task.title ' +
        'settings.permissions.tool.skill.title settings.permissions.tool.lsp.title settings.permissions.tool.webfetch.title ' +
        'settings.permissions.tool.doom_loop.title workspace.type.sandbox ui.lineComment.label.suffix ' +
        'ui.lineComment.editorLabel.suffix ui.list.emptyWithFilter.suffix ui.tool.glob ui.tool.grep ui.tool.webfetch ' +
        'ui.tool.shell ui.tool.patch'
      )
        .split(' ')
        .sort((a, b) => same.indexOf(a) - same.indexOf(b)),
    )
  })

  it.each([
    ['app.name.desktop', 'ZELVO Desktop', 'ZELVO Desktop'],
    ['language.en', 'English', 'English'],
    ['settings.general.row.theme.title', 'Theme', 'Giao diện'],
    ['settings.general.row.appearance.title', 'Appearance', 'Giao diện'],
    ['settings.general.section.appearance', 'Appearance', 'Giao diện'],
    ['provider.disconnect.toast.disconnected.title', '{{provider}} disconnected', 'Đã ngắt kết nối {{provider}}'],
    [
      'settings.shortcuts.conflict.description',
      '{{keybind}} is already assigned to {{titles}}.',
      '{{keybind}} đã được gán cho {{titles}}.',
    ],
    ['error.chain.responseBody', 'Response body:\n{{body}}', 'Nội dung phản hồi:\n{{body}}'],
    [
      'error.chain.mcpFailed',
      'MCP server "{{name}}" failed. Note, Quenra does not support MCP authentication yet.',
      'Máy chủ MCP "{{name}}" bị lỗi. Lưu ý: Quenra chưa hỗ trợ xác thực MCP.',
    ],
    [
      'error.globalSync.connectFailed',
      'Could not connect to server. Is there a server running at `{{url}}`?',
      'Không kết nối được máy chủ. Có máy chủ nào đang chạy ở `{{url}}` không?',
    ],
    ['font.option.mesloLgs', 'Meslo LGS', 'Meslo LGS'],
    ['sound.option.bipbop03', 'Bip-bop 03', 'Bip-bop 03'],
    ['sound.option.yup06', 'Yup 06', 'Yup 06'],
  ])('%s reads exactly as given', (key, english, vietnamese) => {
    expect((appTextsEn as Record<string, string>)[key]).toBe(english)
    expect((appTextsVi as Record<string, string>)[key]).toBe(vietnamese)
  })
})
