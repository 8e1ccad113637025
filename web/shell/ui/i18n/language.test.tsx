import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor } from '@solidjs/testing-library'
import { KitLanguageBridge, LanguageProvider, useLanguage, type LanguageStore } from './language'
import { useKitLanguage } from './kit_language'

function Probe() {
  const language = useLanguage()
  const kit = useKitLanguage()
  return (
    <p data-testid="probe">
      {language.locale()}|{language.label('vi')}|{kit.t('ui.common.close')}
      <button onClick={() => language.setLocale('vi')}>vi</button>
    </p>
  )
}

const mount = (stored: object | undefined) => {
  const store: LanguageStore = { read: async () => stored, write: vi.fn() }
  render(() => (
    <LanguageProvider store={store}>
      <KitLanguageBridge>
        <Probe />
      </KitLanguageBridge>
    </LanguageProvider>
  ))
  return store
}

afterEach(cleanup)

describe('LanguageProvider', () => {
  // First in the file, so the Vietnamese tables are not loaded yet.
  it('shows a stored Vietnamese choice from the first render, never English first', async () => {
    mount({ locale: 'vi' })
    const probe = await screen.findByTestId('probe')
    expect(probe.textContent).toBe('vi|Tiếng Việt|Đóngvi')
  })

  it('rewrites a stored locale it does not know as English', async () => {
    const store = mount({ locale: 'fr' })
    await waitFor(() => expect(screen.getByTestId('probe').textContent).toBe('en|Tieng Viet|Closevi'))
    expect(store.write).toHaveBeenCalledWith({ locale: 'en' })
    expect(document.documentElement.lang).toBe('en')
  })

  it('switches language in place and stores it; the kit follows through the bridge', async () => {
    const store = mount({ locale: 'en' })
    await waitFor(() => screen.getByText('vi'))
    expect(store.write).not.toHaveBeenCalled()
    screen.getByText('vi').click()
    await waitFor(() => expect(screen.getByTestId('probe').textContent).toBe('vi|Tiếng Việt|Đóngvi'))
    expect(store.write).toHaveBeenCalledWith({ locale: 'vi' })
    expect(document.documentElement.lang).toBe('vi')
  })

  it('without awaiting the texts, shows its children once the language is read and the texts when asked for', async () => {
    let language!: ReturnType<typeof useLanguage>
    const Texts = () => {
      language = useLanguage()
      return <p data-testid="texts">{language.t('settings.tab.general') ?? ''}</p>
    }
    render(() => (
      <LanguageProvider store={{ read: async () => ({ locale: 'en' }), write: vi.fn() }} awaitTexts={false}>
        <Texts />
      </LanguageProvider>
    ))
    const texts = await screen.findByTestId('texts')
    expect(texts.textContent).toBe('')
    expect(document.documentElement.lang).toBe('en')
    await language.loadTexts()
    expect(texts.textContent).toBe('General')
  })

  it('refuses to be used outside its provider', () => {
    expect(() => render(() => <Probe />)).toThrow('Language context must be used within a context provider')
  })
})
